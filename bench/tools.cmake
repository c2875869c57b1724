# mkland: the fractal, the picture conversion and the whole tool as a
# person runs it.
add_executable(tools_bench ${CMAKE_CURRENT_LIST_DIR}/tools_bench.cpp)
target_link_libraries(tools_bench PRIVATE mkland_core benchmark::benchmark_main)
target_compile_options(tools_bench PRIVATE ${LOADERS_WARNINGS})
target_compile_definitions(tools_bench PRIVATE MKLAND_PATH="$<TARGET_FILE:mkland>")
add_dependencies(tools_bench mkland)
