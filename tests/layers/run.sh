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
  for header in platform/pc.h platform/vga.h platform/host/screen.h platform/host/startup.h \
    platform/host/terminal/writer.h platform/host/capture/png.h memorial/memorial.h \
    memorial/main.cpp landscape/main.cpp; do
    mkdir -p "$root/$(dirname "$header")" && : >"$root/$header"
  done
  mkdir -p "$root/$(dirname "$1")"
  printf '#include %s\n' "$2" >"$root/$1"
  out=$(cmake -DROOT="$root" -DSTAMP="$root/stamp" -P "$check" 2>&1)
  status=$?
  rm -rf "$root"
  case $3 in
    pass) [ $status -eq 0 ] || fail "$1 including $2 was stopped: $out" ;;
    stop)
      [ $status -ne 0 ] || fail "$1 including $2 passed"
      echo "$out" | grep -qF "$1 includes $(echo "$2" | tr -d '<>"')" || fail "$1: $out"
      ;;
  esac
}

check_case memorial/scene.cpp '"platform/pc.h"' pass
check_case memorial/scene.cpp '<cstdint>' pass
check_case memorial/scene.cpp '"platform/vga.h"' stop
check_case memorial/scene.cpp '<platform/host/screen.h>' stop
check_case memorial/main.cpp '<platform/host/startup.h>' pass
check_case platform/vga.cpp '<platform/host/screen.h>' stop
check_case platform/host/screen.cpp '"memorial/memorial.h"' stop
check_case platform/host/window/window.cpp '"platform/host/screen.h"' pass
check_case platform/host/window/window.cpp '"platform/host/capture/png.h"' pass
check_case platform/host/window/window.cpp '"platform/host/terminal/writer.h"' stop
check_case platform/host/capture/record.cpp '<platform/host/terminal/writer.h>' stop
check_case tools/mkland/main.cpp '"platform/pc.h"' stop
echo "ok: the wall between layers holds"
