# The build's check of the layers: arrows point down only. Run as a script
# (cmake -DROOT=... -DSTAMP=... -P CheckLayers.cmake) before anything is
# compiled; a file that reaches up stops the build with its name and line.
#
#   memorial/, landscape/  a program includes only platform/pc.h and its
#                          own headers; its main.cpp also the host's
#                          start-up, which it hands its entry to
#   platform/              the core includes nothing of platform/host/
#   platform/host/         the host includes no program; a display's folder
#                          (headless/, terminal/, web/, window/) includes no
#                          other display's, and the outputs (capture/) none
#   tools/                 a tool includes nothing of the platform or the
#                          programs
#   web/                   the page's module includes only the programs'
#                          entries (memorial.h, landscape.h), mkland's
#                          headers and the host's start-up

#
# An include in quotes or in angle brackets counts alike when it names a
# file of the project's tree.

set(failures "")

# Checks every project include of FILES (relative to ROOT) against ALLOWED,
# a regular expression of what they may include.
function(check_layer allowed)
  foreach(file ${ARGN})
    file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" included
                           "${line}")
      if(NOT EXISTS ${ROOT}/${included} OR IS_DIRECTORY ${ROOT}/${included})
        continue()  # a system or library header
      endif()
      if(NOT included MATCHES "${allowed}")
        set(failures "${failures}\n  ${file} includes ${included}")
      endif()
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

foreach(program memorial landscape)
  file(GLOB code RELATIVE ${ROOT} ${ROOT}/${program}/*.cpp ${ROOT}/${program}/*.h)
  list(REMOVE_ITEM code ${program}/main.cpp)
  check_layer("^(platform/pc\\.h|${program}/.*)$" ${code})
  check_layer("^(platform/host/startup\\.h|${program}/.*)$" ${program}/main.cpp)
endforeach()
file(GLOB core RELATIVE ${ROOT} ${ROOT}/platform/*.cpp ${ROOT}/platform/*.h)
check_layer("^platform/[^/]*$" ${core})
file(GLOB host RELATIVE ${ROOT} ${ROOT}/platform/host/*.cpp ${ROOT}/platform/host/*.h)
check_layer("^platform/" ${host})
foreach(display headless terminal web window)
  file(GLOB_RECURSE code RELATIVE ${ROOT} ${ROOT}/platform/host/${display}/*.cpp
       ${ROOT}/platform/host/${display}/*.h)
  check_layer("^platform/([^/]*|host/[^/]*|host/${display}/.*|host/capture/.*)$" ${code})
endforeach()
file(GLOB_RECURSE outputs RELATIVE ${ROOT} ${ROOT}/platform/host/capture/*.cpp
     ${ROOT}/platform/host/capture/*.h)
check_layer("^platform/([^/]*|host/[^/]*|host/capture/.*)$" ${outputs})
file(GLOB_RECURSE tools RELATIVE ${ROOT} ${ROOT}/tools/*.cpp ${ROOT}/tools/*.h)
check_layer("^tools/" ${tools})
file(GLOB_RECURSE module RELATIVE ${ROOT} ${ROOT}/web/*.cpp ${ROOT}/web/*.h)
check_layer("^(memorial/memorial\\.h|landscape/landscape\\.h|tools/mkland/[^/]*\\.h|platform/host/startup\\.h|web/.*)$" ${module})

if(failures)
  message(FATAL_ERROR "A layer reaches up (arrows point down only):${failures}")
endif()
file(TOUCH ${STAMP})
