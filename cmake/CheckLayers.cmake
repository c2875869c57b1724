# The build's check of the layers: arrows point down only. Run as a script
# (cmake -DROOT=... -DSTAMP=... -P CheckLayers.cmake) before anything is
# compiled; a file that reaches up or sideways, or that belongs to no
# layer, stops the build with its name.
#
# It denies by default: every C++ source of the tree (outside build
# folders) must belong to a layer of the table below, and every include
# that names a file of the tree, in quotes or angle brackets, relative to
# the including file or to the tree's top, must be one its layer may use.
# An include whose first folder is one of the tree's own must name a file
# that is there.

# The layers, first match wins: a name, the files that belong to it and
# what they may include, both regular expressions of paths from the top.
set(platform_headers "platform/[^/]*")
set(host_headers "host/[^/]*\\.h")
set(common_headers "common/[^/]*\\.h")
set(layers
  "what every part may use" "^common/" "^${common_headers}$"
  "memorial's entry" "^memorial/main\\.cpp$" "^(host/startup\\.h|memorial/.*)$"
  "memorial" "^memorial/" "^(platform/pc\\.h|memorial/.*)$"
  "landscape's entry" "^landscape/main\\.cpp$" "^(host/startup\\.h|landscape/.*)$"
  "landscape" "^landscape/" "^(platform/pc\\.h|landscape/.*)$"
  "the core" "^platform/[^/]*$" "^${platform_headers}$"
  "the host's start-up and options" "^host/[^/]*$" "^(${platform_headers}|host/.*|${common_headers})$"
  "what every display shares" "^host/shared/" "^(${platform_headers}|host/shared/.*)$"
  "the run" "^host/run/" "^(${platform_headers}|${host_headers}|host/run/.*)$"
  "the outputs" "^host/capture/" "^(${platform_headers}|${host_headers}|host/(shared|run|capture)/.*)$"
  "the page's module" "^page/" "^(memorial/memorial\\.h|landscape/landscape\\.h|tools/mkland/[^/]*\\.h|host/startup\\.h|page/.*)$"
  "the tools" "^tools/" "^(tools/|${common_headers}$)"
  "the tests and benchmarks" "^(tests|bench|fuzz)/" ".*"
)

# Each display's folder (Displays.cmake): what every display shares, and
# its own folder.
include(${CMAKE_CURRENT_LIST_DIR}/Displays.cmake)
foreach(display ${LOADERS_DISPLAYS})
  list(APPEND layers "the display in host/${display}/" "^host/${display}/"
       "^(${platform_headers}|${host_headers}|host/(shared|run|capture|${display})/.*)$")
endforeach()

set(failures "")

# The tree's own top folders (not build folders, not hidden ones).
file(GLOB tops RELATIVE ${ROOT} ${ROOT}/*)
set(tree_folders "")
foreach(top ${tops})
  if(IS_DIRECTORY ${ROOT}/${top} AND NOT top MATCHES "^(build.*|\\..*)$")
    list(APPEND tree_folders ${top})
  endif()
endforeach()
list(JOIN tree_folders "|" tree_pattern)

# Every C++ source of the tree, relative to ROOT.
set(sources "")
foreach(top ${tree_folders})
  file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${top}/*.cpp ${ROOT}/${top}/*.h
       ${ROOT}/${top}/*.cc ${ROOT}/${top}/*.hpp)
  list(APPEND sources ${found})
endforeach()
file(GLOB found RELATIVE ${ROOT} ${ROOT}/*.cpp ${ROOT}/*.h)
list(APPEND sources ${found})

# The path from the top of the tree that `included` names from `file`, or
# "" when it names no file of the tree; `wanted` is whether it must.
function(resolve file included quoted result wanted)
  set(candidates ${ROOT}/${included})
  if(quoted)
    get_filename_component(folder ${ROOT}/${file} DIRECTORY)
    list(PREPEND candidates ${folder}/${included})
  endif()
  foreach(candidate ${candidates})
    cmake_path(NORMAL_PATH candidate)
    file(RELATIVE_PATH relative ${ROOT} ${candidate})
    if(NOT relative MATCHES "^\\.\\./" AND EXISTS ${candidate} AND NOT IS_DIRECTORY ${candidate})
      set(${result} ${relative} PARENT_SCOPE)
      set(${wanted} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} "" PARENT_SCOPE)
  # Quoted, or under one of the tree's folders: meant as a file of the tree.
  if(quoted OR (tree_pattern AND included MATCHES "^(${tree_pattern})/"))
    set(${wanted} TRUE PARENT_SCOPE)
  else()
    set(${wanted} FALSE PARENT_SCOPE)
  endif()
endfunction()

list(LENGTH layers count)
math(EXPR last "${count} - 1")
foreach(file ${sources})
  set(allowed "")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR files "${i} + 1")
    math(EXPR uses "${i} + 2")
    list(GET layers ${files} pattern)
    if(file MATCHES "${pattern}")
      list(GET layers ${i} layer)
      list(GET layers ${uses} allowed)
      break()
    endif()
  endforeach()
  if(allowed STREQUAL "")
    string(APPEND failures "\n  ${file} belongs to no layer (cmake/CheckLayers.cmake)")
    continue()
  endif()
  file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"].*" "\\1;\\2" parts
                         "${line}")
    list(GET parts 0 mark)
    list(GET parts 1 included)
    if(mark STREQUAL "\"")
      set(quoted TRUE)
    else()
      set(quoted FALSE)
    endif()
    resolve(${file} ${included} ${quoted} path wanted)
    if(path STREQUAL "")
      if(wanted)
        string(APPEND failures "\n  ${file} includes ${included}, which is no file of the tree")
      endif()
    elseif(NOT path MATCHES "${allowed}")
      string(APPEND failures "\n  ${file} includes ${path}, which ${layer} may not use")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "A layer reaches up or sideways (arrows point down only):${failures}")
endif()
file(TOUCH ${STAMP})
