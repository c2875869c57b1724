add_executable(terminal_bench ${CMAKE_CURRENT_LIST_DIR}/terminal_bench.cpp)
target_link_libraries(terminal_bench PRIVATE pc benchmark::benchmark_main)
target_compile_options(terminal_bench PRIVATE ${LOADERS_WARNINGS})
