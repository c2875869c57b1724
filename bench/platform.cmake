add_executable(platform_bench ${CMAKE_CURRENT_LIST_DIR}/platform_bench.cpp)
target_link_libraries(platform_bench PRIVATE pc benchmark::benchmark_main)
target_compile_options(platform_bench PRIVATE ${LOADERS_WARNINGS})
