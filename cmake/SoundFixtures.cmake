# The sound fixtures, in one place: Ogg Vorbis files written by the test-video encoder at build time
# into <build>/fixtures/sound. WAV fixtures and damaged variants are made by the tests themselves
# (tests/Platform/Bass/BassFixtures.h).
#
# corvane_sound_fixtures(): defines the target bass_fixtures and CORVANE_SOUND_FIXTURES_DIR.
function(corvane_sound_fixtures)
  set(dir ${CMAKE_BINARY_DIR}/fixtures/sound)
  set(CORVANE_SOUND_FIXTURES_DIR ${dir} PARENT_SCOPE)
  if(TARGET bass_fixtures)
    return()
  endif()
  # name | rate | channels | seconds
  set(recipes "mono22k|22050|1|1" "stereo44k|44100|2|1" "long6s|44100|2|6")
  set(outputs)
  foreach(recipe ${recipes})
    string(REPLACE "|" ";" fields ${recipe})
    list(GET fields 0 name)
    list(GET fields 1 rate)
    list(GET fields 2 channels)
    list(GET fields 3 seconds)
    add_custom_command(OUTPUT ${dir}/${name}.ogg
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND cvtheoraenc ${dir}/${name}.ogg --audio-only --audio-rate ${rate} --audio-channels ${channels}
              --fps 1/1 --frames ${seconds}
      DEPENDS cvtheoraenc
      COMMENT "Sound fixture ${name}.ogg")
    list(APPEND outputs ${dir}/${name}.ogg)
  endforeach()
  add_custom_target(bass_fixtures DEPENDS ${outputs})
endfunction()
