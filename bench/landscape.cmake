add_executable(landscape_bench ${CMAKE_CURRENT_LIST_DIR}/landscape_bench.cpp)
target_link_libraries(landscape_bench PRIVATE landscape_lib benchmark::benchmark_main)
target_compile_options(landscape_bench PRIVATE ${LOADERS_WARNINGS})
