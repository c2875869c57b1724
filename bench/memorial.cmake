add_executable(memorial_bench ${CMAKE_CURRENT_LIST_DIR}/memorial_bench.cpp)
target_link_libraries(memorial_bench PRIVATE memorial_lib benchmark::benchmark_main)
target_compile_options(memorial_bench PRIVATE ${LOADERS_WARNINGS})
