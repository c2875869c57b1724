# --record: the recorder's cost per kept refresh, and whole headless runs
# of the programs with and without a recording (goal: at most 3 times as
# long).
add_executable(record_bench ${CMAKE_CURRENT_LIST_DIR}/record_bench.cpp)
target_link_libraries(record_bench PRIVATE pc benchmark::benchmark_main)
target_compile_options(record_bench PRIVATE ${LOADERS_WARNINGS})
foreach(program landscape memorial mkland)
  if(TARGET ${program})
    string(TOUPPER ${program} name)
    target_compile_definitions(record_bench PRIVATE ${name}_PATH="$<TARGET_FILE:${program}>")
    add_dependencies(record_bench ${program})
  endif()
endforeach()
