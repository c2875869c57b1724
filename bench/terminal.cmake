# The terminal display's rendering during landscape's flight (needs the
# program's library and the map maker's terrain).
if(TARGET landscape_lib AND TARGET mkland_core)
  add_executable(terminal_bench ${CMAKE_CURRENT_LIST_DIR}/terminal_bench.cpp)
  target_link_libraries(terminal_bench PRIVATE landscape_lib mkland_core pc benchmark::benchmark_main)
  target_compile_options(terminal_bench PRIVATE ${LOADERS_WARNINGS})
endif()
