#!/bin/sh
# Installs the build tree BUILD into a temporary prefix, as
# `cmake --install BUILD --prefix PREFIX` does for a person, and checks what
# lands there: the three programs, their manual pages (clean for man's
# warnings), the desktop entries (valid, with their icons) and the default
# map, from whose folder the installed landscape runs as its desktop entry
# starts it.
# usage: run.sh BUILD
set -u
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
for file in bin/memorial bin/landscape bin/mkland share/man/man6/memorial.6 \
  share/man/man6/landscape.6 share/man/man1/mkland.1 share/applications/memorial.desktop \
  share/applications/landscape.desktop share/icons/hicolor/scalable/apps/memorial.svg \
  share/icons/hicolor/scalable/apps/landscape.svg share/lantern-loaders/LANDSCAP.DTA; do
  [ -e "$prefix/$file" ] || fail "$file is not installed"
done
[ "$(wc -c <"$prefix/share/lantern-loaders/LANDSCAP.DTA")" -eq 64000 ] || fail "the map is not 64000 bytes"

if command -v man >/dev/null; then
  for page in man6/memorial.6 man6/landscape.6 man1/mkland.1; do
    warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page: $warnings"
    MANWIDTH=80 man -l "$prefix/share/man/$page" 2>/dev/null | grep -q -- '--display' ||
      [ "$page" = man1/mkland.1 ] || fail "$page lacks the host options"
  done
else
  echo "man is not installed: the manual pages are not checked"
fi

if command -v desktop-file-validate >/dev/null; then
  for entry in memorial landscape; do
    desktop-file-validate "$prefix/share/applications/$entry.desktop" ||
      fail "$entry.desktop is not valid"
  done
else
  echo "desktop-file-validate is not installed: the desktop entries are not checked"
fi

# The landscape entry's Exec and Path, as a desktop would start it.
entry=$prefix/share/applications/landscape.desktop
exec=$(sed -n 's/^Exec=//p' "$entry")
path=$(sed -n 's/^Path=//p' "$entry")
[ "$path" = "$prefix/share/lantern-loaders" ] || fail "landscape's Path is $path"
(cd "$path" && "$exec" --display=none --keys=1 --timeout=60 </dev/null >/dev/null 2>&1) ||
  fail "the installed landscape did not run from its folder"
"$prefix/bin/memorial" --version | grep -q '^memorial ' || fail "memorial --version"
echo "ok: installed into $prefix"
