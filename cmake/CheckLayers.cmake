# The build's check of the layers: arrows point down only. Run as a script
# (cmake -DROOT=... -DSTAMP=... -P CheckLayers.cmake) before anything is
# compiled; a file that reaches up stops the build with its name and line.
#
#   memorial/, landscape/  a program includes only platform/pc.h and its
#                          own headers; its main.cpp also the host's
#                          start-up, which it hands its entry to
#   platform/              the core includes nothing of platform/host/
#   platform/host/         the host includes no program
#   tools/                 a tool includes nothing of the platform or the
#                          programs
#   web/                   the page's module includes only the programs'
#                          entries (memorial.h, landscape.h), mkland's
#                          headers and the host's start-up

set(failures "")

# Checks every project include of FILES (relative to ROOT) against ALLOWED,
# a regular expression of what they may include.
function(check_layer allowed)
  foreach(file ${ARGN})
    file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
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
file(GLOB_RECURSE host RELATIVE ${ROOT} ${ROOT}/platform/host/*.cpp ${ROOT}/platform/host/*.h)
check_layer("^platform/" ${host})
file(GLOB_RECURSE tools RELATIVE ${ROOT} ${ROOT}/tools/*.cpp ${ROOT}/tools/*.h)
check_layer("^tools/" ${tools})
file(GLOB_RECURSE module RELATIVE ${ROOT} ${ROOT}/web/*.cpp ${ROOT}/web/*.h)
check_layer("^(memorial/memorial\\.h|landscape/landscape\\.h|tools/mkland/[^/]*\\.h|platform/host/startup\\.h|web/.*)$" ${module})

if(failures)
  message(FATAL_ERROR "A layer reaches up (arrows point down only):${failures}")
endif()
file(TOUCH ${STAMP})
