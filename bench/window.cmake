# The window's processor use: the bare SDL loop it is measured against, and
# whole runs of the programs in a window under Xvfb (window_cpu_bench; it
# needs Xvfb and SDL2 at run time, as the window's tests do).
if(NOT TARGET sdl2_headers)
  return()
endif()

add_executable(window_bench ${CMAKE_CURRENT_LIST_DIR}/window_bench.cpp)
target_link_libraries(window_bench PRIVATE pc benchmark::benchmark_main)
target_compile_options(window_bench PRIVATE ${LOADERS_WARNINGS})

add_executable(window_bare_loop ${CMAKE_CURRENT_LIST_DIR}/window_bare_loop.cpp)
target_link_libraries(window_bare_loop PRIVATE pc sdl2_headers)
target_compile_options(window_bare_loop PRIVATE ${LOADERS_WARNINGS})

pkg_check_modules(X11 QUIET IMPORTED_TARGET x11)
if(NOT X11_FOUND)
  return()
endif()
add_executable(window_cpu_bench
  ${CMAKE_CURRENT_LIST_DIR}/window_cpu_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/host/x_session.cpp
)
target_link_libraries(window_cpu_bench PRIVATE PkgConfig::X11 benchmark::benchmark_main)
target_compile_options(window_cpu_bench PRIVATE ${LOADERS_WARNINGS})
target_compile_definitions(window_cpu_bench PRIVATE
  BARE_LOOP_PROGRAM="$<TARGET_FILE:window_bare_loop>")
add_dependencies(window_cpu_bench window_bare_loop)
foreach(program memorial landscape)
  if(TARGET ${program})
    string(TOUPPER ${program} name)
    target_compile_definitions(window_cpu_bench PRIVATE ${name}_PROGRAM="$<TARGET_FILE:${program}>")
    add_dependencies(window_cpu_bench ${program})
  endif()
endforeach()
