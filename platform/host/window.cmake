# The window display. SDL2 is compiled against its headers only and loaded
# at run time, so the programs build and run where the library is missing.
pkg_check_modules(SDL2 QUIET sdl2)
if(SDL2_FOUND AND NOT EMSCRIPTEN)
  add_library(sdl2_headers INTERFACE)
  target_include_directories(sdl2_headers SYSTEM INTERFACE ${SDL2_INCLUDE_DIRS})
  target_compile_options(sdl2_headers INTERFACE ${SDL2_CFLAGS_OTHER})
  target_sources(pc PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/host/presenter.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/host/scaler.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/host/sdl_api.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/host/sdl_keys.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/host/window.cpp
  )
  target_link_libraries(pc PRIVATE sdl2_headers ${CMAKE_DL_LIBS})
else()
  message(STATUS "No SDL2 headers for this build: the programs have no window")
  target_sources(pc PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/host/window_missing.cpp)
endif()
