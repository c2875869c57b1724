# The terminal display: cells, the writer and the key parser in unit tests;
# the whole display driven in tmux.
add_executable(terminal_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/keyparse_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/termcells_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/termwriter_test.cpp
)
target_link_libraries(terminal_tests PRIVATE pc GTest::gtest_main)
target_compile_options(terminal_tests PRIVATE ${LOADERS_WARNINGS})
gtest_discover_tests(terminal_tests)
