# Scene records and library operations, the TES reader and writer, real 3D Studio files, and
# tesdump (run from the build folder).
file(GLOB scene_io_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/io_*_test.cpp)
frostel_test(scene_io_tests SOURCES ${scene_io_test_sources}
             LIBS frostel::scene frostel::archive frostel::base)
if(TARGET tesdump)
  add_dependencies(scene_io_tests tesdump)
endif()
