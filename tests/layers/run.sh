#!/bin/sh
# The build's wall between layers (cmake/CheckLayers.cmake) on small trees:
# each case is one file with one include, which the check must pass or stop
# naming the file and the include, in quotes or in angle brackets alike.
# usage: run.sh SOURCE
set -u
check=$1/cmake/CheckLayers.cmake
fail() { echo "FAIL: $*"; exit 1; }

# check_case FILE INCLUDE EXPECTED: a tree with FILE including INCLUDE (every
# project header exists), checked; EXPECTED is pass or stop.
check_case() {
  root=$(mktemp -d)
  for header in platform/pc.h platform/vga.h host/startup.h host/shared/screen.h \
    host/terminal/writer.h host/capture/png.h memorial/memorial.h memorial/main.cpp \
    landscape/main.cpp common/nearest_name.h; do
    mkdir -p "$root/$(dirname "$header")" && : >"$root/$header"
  done
  mkdir -p "$root/$(dirname "$1")"
  printf '#include %s\n' "$2" >"$root/$1"
  out=$(cmake -DROOT="$root" -DSTAMP="$root/stamp" -P "$check" 2>&1)
  status=$?
  rm -rf "$root"
  case $3 in
    pass) [ $status -eq 0 ] || fail "$1 including $2 was stopped: $out" ;;
    *)
      [ $status -ne 0 ] || fail "$1 including $2 passed"
      echo "$out" | grep -qF "$3" || fail "$1 including $2 was stopped without saying '$3': $out"
      ;;
  esac
}

# Each row: the file, its include, and pass or the words that stop it.
check_case memorial/scene.cpp '"platform/pc.h"' pass
check_case memorial/scene.cpp '<cstdint>' pass
check_case memorial/scene.cpp '"platform/vga.h"' 'memorial/scene.cpp includes platform/vga.h'
check_case memorial/scene.cpp '"../platform/vga.h"' 'memorial/scene.cpp includes platform/vga.h'
check_case memorial/scene.cpp '<host/shared/screen.h>' 'memorial/scene.cpp includes host/shared/screen.h'
check_case memorial/sub/drop.cpp '"host/shared/screen.h"' 'memorial/sub/drop.cpp includes host/shared/screen.h'
check_case memorial/main.cpp '<host/startup.h>' pass
check_case platform/vga.cpp '<host/shared/screen.h>' 'platform/vga.cpp includes host/shared/screen.h'
check_case platform/vga.cpp '"host/screen.h"' 'platform/vga.cpp includes host/screen.h, which is no file'
check_case platform/vga.cpp '"machine.h"' 'platform/vga.cpp includes machine.h, which is no file'
check_case platform/vga/planes.cpp '"platform/pc.h"' 'platform/vga/planes.cpp belongs to no layer'
check_case host/shared/screen.cpp '"memorial/memorial.h"' 'host/shared/screen.cpp includes memorial/memorial.h'
check_case host/window/window.cpp '"host/shared/screen.h"' pass
check_case host/window/window.cpp '"host/capture/png.h"' pass
check_case host/window/window.cpp '"host/terminal/writer.h"' 'host/window/window.cpp includes host/terminal/writer.h'
check_case host/window/window.cpp '"../terminal/writer.h"' 'host/window/window.cpp includes host/terminal/writer.h'
check_case host/capture/record.cpp '<host/terminal/writer.h>' 'host/capture/record.cpp includes host/terminal/writer.h'
check_case host/sixel/sixel.cpp '"host/shared/screen.h"' 'host/sixel/sixel.cpp belongs to no layer'
check_case tools/mkland/main.cpp '"platform/pc.h"' 'tools/mkland/main.cpp includes platform/pc.h'
check_case tools/mkland/main.cpp '"common/nearest_name.h"' pass
check_case host/options.cpp '"common/nearest_name.h"' pass
check_case common/nearest_name.h '"platform/pc.h"' 'common/nearest_name.h includes platform/pc.h'
check_case platform/vga.cpp '"common/nearest_name.h"' 'platform/vga.cpp includes common/nearest_name.h'
check_case extras/x.cpp '<cstdint>' 'extras/x.cpp belongs to no layer'
echo "ok: the wall between layers holds"
