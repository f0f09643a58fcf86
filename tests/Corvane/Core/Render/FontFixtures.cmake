# Font fixtures made by cvfontgen at build time into ${CMAKE_CURRENT_BINARY_DIR}/fonts: the block
# test fonts and DejaVu Sans at 24 pixels.
set(CORVANE_FONT_FIXTURES_DIR ${CMAKE_CURRENT_BINARY_DIR}/fonts)
set(CORVANE_DEJAVU_TTF /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
add_custom_command(OUTPUT ${CORVANE_FONT_FIXTURES_DIR}/blocks.fnt ${CORVANE_FONT_FIXTURES_DIR}/blocks_0.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CORVANE_FONT_FIXTURES_DIR}
  COMMAND cvfontgen blocks ${CORVANE_FONT_FIXTURES_DIR}
  DEPENDS cvfontgen
  VERBATIM)
add_custom_command(OUTPUT ${CORVANE_FONT_FIXTURES_DIR}/dejavu_sans_24.fnt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CORVANE_FONT_FIXTURES_DIR}
  COMMAND cvfontgen ttf ${CORVANE_DEJAVU_TTF} 24 ${CORVANE_FONT_FIXTURES_DIR} dejavu_sans_24
  DEPENDS cvfontgen ${CORVANE_DEJAVU_TTF}
  VERBATIM)
add_custom_target(corvane_font_fixtures DEPENDS
  ${CORVANE_FONT_FIXTURES_DIR}/blocks.fnt ${CORVANE_FONT_FIXTURES_DIR}/dejavu_sans_24.fnt)
