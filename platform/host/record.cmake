# --record: animated GIF recordings through giflib (Debian: libgif-dev).
# Not in the browser build: no giflib there, and the start-up makes no recorder.
if(EMSCRIPTEN)
  return()
endif()
find_path(GIFLIB_INCLUDE_DIR gif_lib.h)
find_library(GIFLIB_LIBRARY gif)
if(NOT GIFLIB_INCLUDE_DIR OR NOT GIFLIB_LIBRARY)
  message(FATAL_ERROR "giflib not found (Debian package libgif-dev)")
endif()
target_sources(pc PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/host/record.cpp)
# Public: the recording's tests read the files back with the same library.
target_include_directories(pc SYSTEM PUBLIC ${GIFLIB_INCLUDE_DIR})
target_link_libraries(pc PUBLIC ${GIFLIB_LIBRARY})
