# Helpers shared by every folder of the build.

# frostel_library(NAME SOURCES... [LIBS libs...]): one static library per subsystem,
# reachable as frostel::NAME with src/ on the include path.
function(frostel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(frostel_${name} STATIC ${ARG_SOURCES})
  target_include_directories(frostel_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(frostel_${name} PUBLIC ${ARG_LIBS})
  add_library(frostel::${name} ALIAS frostel_${name})
endfunction()

# frostel_test(NAME SOURCES... [LIBS libs...] [DISPLAY]): a GoogleTest binary under ctest.
# DISPLAY marks tests that open a window; ./test runs ctest under Xvfb.
function(frostel_test name)
  cmake_parse_arguments(ARG "DISPLAY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "FROSTEL_FIXTURES=${CMAKE_SOURCE_DIR}/tests/fixtures;FROSTEL_BUILD=${CMAKE_BINARY_DIR}")
  if(ARG_DISPLAY)
    set_tests_properties(${name} PROPERTIES LABELS display)
  endif()
endfunction()

# frostel_fuzz(NAME SOURCES... [LIBS libs...]): a libFuzzer target, built only with FROSTEL_FUZZ.
# Its seed corpus is the folder corpus/NAME beside the calling CMakeLists.txt; tests/fuzz/run
# replays it and then fuzzes for a short while.
function(frostel_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT FROSTEL_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${name}.corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  add_dependencies(fuzz_all ${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
endfunction()

# frostel_add_subdirs(PARENT): adds every folder below PARENT that holds a CMakeLists.txt, in name
# order, so a new tool, test or fuzz folder needs no line elsewhere.
function(frostel_add_subdirs parent)
  file(GLOB children LIST_DIRECTORIES true ${parent}/*)
  foreach(dir ${children})
    if(EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
