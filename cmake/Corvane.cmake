# corvane_module(<name> SOURCES ... [DEPS ...]): one static library per engine module.
function(corvane_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_library(corvane_${name} STATIC ${M_SOURCES})
  target_include_directories(corvane_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(M_DEPS)
    target_link_libraries(corvane_${name} PUBLIC ${M_DEPS})
  endif()
endfunction()

# corvane_test(<name> [SERIAL] SOURCES ... [DEPS ...]): a GoogleTest executable registered with CTest;
# SERIAL tests run with no other test beside them. Each of its processes keeps its temporary files in a
# folder of its own (tests/Support/PrivateTempDir.cpp).
function(corvane_test name)
  cmake_parse_arguments(T "SERIAL" "" "SOURCES;DEPS" ${ARGN})
  add_executable(test_${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/Support/PrivateTempDir.cpp)
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE
    CORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    CORVANE_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/../shared/fixtures")
  if(T_SERIAL)
    gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
  else()
    gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()

# corvane_convert_fixtures(<target> DIR <dir> RULES <rule>... [DEPENDS <file>...]): pictures made by
# ImageMagick at build time into <dir>. Each rule is "file|convert arguments|output prefix" (the prefix,
# such as PNG32:, may be empty); <target> builds them all.
function(corvane_convert_fixtures target)
  cmake_parse_arguments(F "" "DIR" "RULES;DEPENDS" ${ARGN})
  find_program(CORVANE_CONVERT convert REQUIRED)
  set(outputs)
  foreach(rule ${F_RULES})
    string(REPLACE "|" ";" parts "${rule}")
    list(GET parts 0 out)
    list(GET parts 1 args)
    list(GET parts 2 prefix)
    separate_arguments(args UNIX_COMMAND "${args}")
    add_custom_command(OUTPUT ${F_DIR}/${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${F_DIR}
      COMMAND ${CORVANE_CONVERT} ${args} ${prefix}${F_DIR}/${out}
      DEPENDS ${F_DEPENDS}
      VERBATIM)
    list(APPEND outputs ${F_DIR}/${out})
  endforeach()
  add_custom_target(${target} DEPENDS ${outputs})
endfunction()

# corvane_scene_fixtures(<target> DIR <dir> SCRIPT <script>): the files a Python script writes with
# the demo's scene writer (tools/demo/lwscene.py) into <dir> at build time; <target> builds them.
function(corvane_scene_fixtures target)
  cmake_parse_arguments(F "" "DIR;SCRIPT" "" ${ARGN})
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_custom_command(
    OUTPUT ${F_DIR}/.stamp
    COMMAND ${Python3_EXECUTABLE} ${F_SCRIPT} ${F_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${F_DIR}/.stamp
    DEPENDS ${F_SCRIPT} ${CMAKE_SOURCE_DIR}/tools/demo/lwscene.py
    COMMENT "Generating ${target}")
  add_custom_target(${target} DEPENDS ${F_DIR}/.stamp)
endfunction()

# corvane_module_dirs(<out var> <table>): the module folders of the layer table, bottom to top.
function(corvane_module_dirs out table)
  file(STRINGS ${table} rows REGEX "^[0-9]+[ \t]+[^ \t#]+")
  set(dirs)
  foreach(row ${rows})
    string(REGEX REPLACE "^[0-9]+[ \t]+([^ \t#]+).*" "\\1" dir "${row}")
    # A "<folder>:<library>" row only places one library; its folder has a row of its own.
    if(NOT dir MATCHES ":")
      list(APPEND dirs ${dir})
    endif()
  endforeach()
  set(${out} ${dirs} PARENT_SCOPE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
endfunction()

# corvane_fuzz(<name> SOURCES ... [DEPS ...]): the libFuzzer target <name>_fuzz in <build>/fuzz/,
# made only in a clang build with -DCORVANE_FUZZ=ON; tools/fuzz.sh runs it.
function(corvane_fuzz name)
  if(NOT CORVANE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name}_fuzz ${F_SOURCES})
  target_include_directories(${name}_fuzz PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name}_fuzz PRIVATE ${F_DEPS})
  target_compile_definitions(${name}_fuzz PRIVATE
    CORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" CORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set_target_properties(${name}_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()
