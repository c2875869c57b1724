# The terminal display (--display=terminal): character cells in 24-bit
# colour, or sixel and kitty pictures when asked for; keys from the terminal
# in raw mode. zlib (Debian: zlib1g-dev) packs the kitty pictures. The
# browser build has no terminal.
if(EMSCRIPTEN)
  target_sources(pc PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/host/terminal_missing.cpp)
  return()
endif()

find_package(ZLIB REQUIRED)
target_sources(pc PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/host/keyparse.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/host/termcells.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/host/termgraphics.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/host/terminal.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/host/termsys.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/host/termwriter.cpp
)
target_link_libraries(pc PRIVATE ZLIB::ZLIB)
