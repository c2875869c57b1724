#!/bin/sh
# Installs the build tree BUILD into a temporary prefix, as
# `cmake --install BUILD --prefix PREFIX` does for a person, and checks what
# lands there: the three programs, their manual pages (clean for man's
# warnings), the desktop entries (valid, with their icons, memorial's with
# its credits) and the default map, which the installed landscape flies
# from any folder without a map.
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

# The installed landscape, started from an empty folder as a terminal or a
# desktop would start it, flies the installed map: a run without a map
# ends at once with status 1 and asks for one.
entry=$prefix/share/applications/landscape.desktop
exec=$(sed -n 's/^Exec=//p' "$entry")
[ "$exec" = "$prefix/bin/landscape" ] || fail "landscape's Exec is $exec"
! grep -q '^Path=' "$entry" || fail "landscape's entry changes folder"
empty=$prefix/empty
mkdir "$empty"
page=$(cd "$empty" && "$exec" --display=none --keys=1 --timeout=60 </dev/null 2>&1) ||
  fail "the installed landscape did not fly the installed map from an empty folder: $page"
echo "$page" | grep -q 'Please place' && fail "the installed landscape asked for a map"
# The credits, a desktop action of memorial's entry.
grep -qx "Exec=$prefix/bin/memorial \"/?\"" "$prefix/share/applications/memorial.desktop" ||
  fail "memorial's entry has no credits action"
timeout 30 "$prefix/bin/memorial" --version | grep -q '^memorial ' || fail "memorial --version"
echo "ok: installed into $prefix"
