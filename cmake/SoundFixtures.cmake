# The sound fixtures: Ogg Vorbis files written by the sound generator (cvsoundgen) at build time. WAV
# fixtures and damaged variants are made by the tests themselves (tests/Platform/Bass/BassFixtures.h).
#
# corvane_ogg_fixtures(<target> <dir> <recipe>...): one <dir>/<name>.ogg per recipe
#   "<name>|<cvsoundgen options>", all built by the custom target <target>.
# corvane_sound_fixtures(): the audio layer's files; defines the target bass_fixtures and
#   CORVANE_SOUND_FIXTURES_DIR.
function(corvane_ogg_fixtures target dir)
  set(outputs)
  foreach(recipe ${ARGN})
    string(FIND "${recipe}" "|" bar)
    string(SUBSTRING "${recipe}" 0 ${bar} name)
    math(EXPR from "${bar} + 1")
    string(SUBSTRING "${recipe}" ${from} -1 options)
    separate_arguments(options UNIX_COMMAND "${options}")
    add_custom_command(OUTPUT ${dir}/${name}.ogg
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND cvsoundgen ${dir}/${name}.ogg ${options}
      DEPENDS cvsoundgen
      COMMENT "Sound fixture ${name}.ogg")
    list(APPEND outputs ${dir}/${name}.ogg)
  endforeach()
  add_custom_target(${target} DEPENDS ${outputs})
endfunction()

function(corvane_sound_fixtures)
  set(dir ${CMAKE_BINARY_DIR}/fixtures/sound)
  set(CORVANE_SOUND_FIXTURES_DIR ${dir} PARENT_SCOPE)
  if(TARGET bass_fixtures)
    return()
  endif()
  # A 440 Hz sine at 0.25 on the left (or only) side and 0.125 on the right.
  corvane_ogg_fixtures(bass_fixtures ${dir}
    "mono22k|--rate 22050 --seconds 1"
    "stereo44k|--channels 2 --right-gain 0.125 --seconds 1"
    "long6s|--channels 2 --right-gain 0.125 --seconds 6")
endfunction()
