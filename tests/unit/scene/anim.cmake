# Tests of the scene math and of the keyframer, animated materials and morph data.
file(GLOB scene_math_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/math_*_test.cpp)
frostel_test(scene_math_tests SOURCES ${scene_math_test_sources} LIBS frostel::scene)
file(GLOB scene_anim_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/anim_*_test.cpp)
frostel_test(scene_anim_tests SOURCES ${scene_anim_test_sources} LIBS frostel::scene)
