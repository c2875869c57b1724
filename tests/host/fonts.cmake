# The font tables' tests, built from the tables alone.
add_executable(fonts_test
  ${CMAKE_CURRENT_LIST_DIR}/fonts_test.cpp
  ${CMAKE_SOURCE_DIR}/platform/host/fonts.cpp
)
target_compile_options(fonts_test PRIVATE ${LOADERS_WARNINGS})
target_link_libraries(fonts_test PRIVATE GTest::gtest_main)
gtest_discover_tests(fonts_test)
