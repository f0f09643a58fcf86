# Image fixtures made by ImageMagick at build time into ${CMAKE_CURRENT_BINARY_DIR}/images.
# ImageMagick writes a TGA's rows as they stand and only sets the origin flag, so the bottom-left
# file is flipped first: both TGA files then show the pattern the right way up.
set(CORVANE_IMAGE_FIXTURES_DIR ${CMAKE_CURRENT_BINARY_DIR}/images)
set(_src ${CMAKE_CURRENT_SOURCE_DIR}/fixtures)
set(_fixture_rules
  "alpha.png|txt:${_src}/pattern.txt|PNG32:"
  "alpha_tl.tga|txt:${_src}/pattern.txt -orient TopLeft|"
  "alpha_bl.tga|txt:${_src}/pattern.txt -flip -orient BottomLeft|"
  "alpha.dds|txt:${_src}/pattern.txt -define dds:compression=none|"
  "opaque.bmp|txt:${_src}/opaque.txt -sample 200%|BMP3:"
  "opaque.gif|txt:${_src}/opaque.txt|"
  "red.jpg|-size 8x8 xc:red -quality 95|"
  "red.png|-size 8x8 xc:red|"
  "red_dxt5.dds|-size 8x8 xc:red -define dds:compression=dxt5|"
  "blue.png|-size 8x8 xc:blue|"
  "atlas.png|-size 512x256 xc:green|"
  "quadrants.png|-size 8x8 xc:red -size 8x8 xc:lime +append ( -size 8x8 xc:blue -size 8x8 xc:white +append ) -append|PNG32:"
  "blue.jpg|-size 8x8 xc:blue -quality 95|")
corvane_convert_fixtures(corvane_image_fixtures DIR ${CORVANE_IMAGE_FIXTURES_DIR} RULES ${_fixture_rules}
  DEPENDS ${_src}/pattern.txt ${_src}/opaque.txt)
