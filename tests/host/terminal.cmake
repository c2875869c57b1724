# The terminal display: cells, the writer, the pictures and the key parser
# in unit tests (zlib reads the kitty pictures back); the whole display
# driven in tmux.
find_package(ZLIB REQUIRED)
add_executable(terminal_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/keyparse_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/termcells_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/termgraphics_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/termwriter_test.cpp
)
target_link_libraries(terminal_tests PRIVATE pc ZLIB::ZLIB GTest::gtest_main)
target_compile_options(terminal_tests PRIVATE ${LOADERS_WARNINGS})
gtest_discover_tests(terminal_tests)

# memorial played in a detached tmux session (Debian: tmux).
if(TARGET memorial)
  add_test(NAME terminal_tmux
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/terminal_tmux_test.sh $<TARGET_FILE:memorial>)
  set_tests_properties(terminal_tmux PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 240)
endif()
