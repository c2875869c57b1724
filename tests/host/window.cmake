# The window display's tests: its arithmetic and key tables, and the
# programs in a window under a private X server.
if(NOT TARGET sdl2_headers)
  return()
endif()

add_executable(window_test
  ${CMAKE_CURRENT_LIST_DIR}/keymap_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scale_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scaler_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_open_test.cpp
)
target_compile_options(window_test PRIVATE ${LOADERS_WARNINGS})
target_link_libraries(window_test PRIVATE pc sdl2_headers GTest::gtest_main)
gtest_discover_tests(window_test)

# Xvfb, xdotool and ImageMagick's import at run time (the tests skip without
# them); Xlib to close the window as a window manager would.
pkg_check_modules(X11 QUIET IMPORTED_TARGET x11)
if(X11_FOUND AND (TARGET memorial OR TARGET landscape))
  add_executable(window_x_test
    ${CMAKE_CURRENT_LIST_DIR}/window_x_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/x_session.cpp
  )
  target_compile_options(window_x_test PRIVATE ${LOADERS_WARNINGS})
  target_link_libraries(window_x_test PRIVATE PkgConfig::X11 GTest::gtest_main ${CMAKE_DL_LIBS})
  foreach(program memorial landscape)
    if(TARGET ${program})
      string(TOUPPER ${program} name)
      target_compile_definitions(window_x_test PRIVATE ${name}_PROGRAM="$<TARGET_FILE:${program}>")
      add_dependencies(window_x_test ${program})
    endif()
  endforeach()
  gtest_discover_tests(window_x_test PROPERTIES TIMEOUT 300)
endif()
