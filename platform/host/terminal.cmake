# The terminal display (--display=terminal): character cells in 24-bit
# colour, keys from the terminal in raw mode.
target_sources(pc PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/host/keyparse.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/host/termcells.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/host/terminal.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/host/termsys.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/host/termwriter.cpp
)
