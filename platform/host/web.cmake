# The browser build (emscripten): the web display, and the link options that
# let the programs' blocking loops run in a page.
if(NOT EMSCRIPTEN)
  return()
endif()

target_sources(pc PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/host/web.cpp)

# A program's exit and its run-time errors are exceptions caught by the
# start-up, so catching must be on wherever they pass.
target_compile_options(pc PUBLIC -fexceptions)

# ASYNCIFY lets the display's sleep at every refresh unwind the program's
# stack to the browser and rewind it when the page's clock has caught up.
# Each program is a factory (create_memorial, create_landscape) that the
# page calls once per run; EXIT_RUNTIME tells it the exit status.
target_link_options(pc PUBLIC
  -fexceptions
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sMODULARIZE
  -sEXPORT_NAME=create_$<TARGET_PROPERTY:NAME>
  -sEXIT_RUNTIME
  -sENVIRONMENT=web
  -sEXPORTED_RUNTIME_METHODS=FS
)
