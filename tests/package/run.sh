#!/bin/sh
# Builds the Debian package from a copy of the source tree SOURCE, as
# `dpkg-buildpackage -us -uc -b` builds it for a person, lists its files,
# has lintian check it, and runs the programs unpacked (dpkg -x) into a
# temporary folder, without installing the package on this machine; its
# description names each recording format.
# Skipped (77) where dpkg-buildpackage cannot run: a system without dpkg.
# usage: run.sh SOURCE
set -u
source=$1
if ! command -v dpkg-buildpackage >/dev/null; then
  echo "dpkg-buildpackage is not installed: no Debian package is built here"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The package is built from a copy, since dpkg-buildpackage writes into
# the tree (debian/) and beside it (the .deb).
mkdir "$work/source"
tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$work/source" -xf - ||
  fail "cannot copy the source tree"
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
started=$(date +%s)
(cd "$work/source" && dpkg-buildpackage -us -uc -b -j"$jobs") >"$work/build.log" 2>&1 || {
  tail -n 40 "$work/build.log"
  fail "dpkg-buildpackage failed"
}
echo "built in $(($(date +%s) - started)) s with $jobs jobs"
version=$(dpkg-parsechangelog -l "$source/debian/changelog" -SVersion)
deb=$work/lantern-loaders_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work")"

files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t) || fail "cannot list the package"
echo "$files"
for file in usr/bin/memorial usr/bin/landscape usr/bin/mkland usr/share/man/man6/memorial.6.gz \
  usr/share/man/man6/landscape.6.gz usr/share/man/man1/mkland.1.gz \
  usr/share/applications/memorial.desktop usr/share/applications/landscape.desktop \
  usr/share/icons/hicolor/scalable/apps/memorial.svg \
  usr/share/icons/hicolor/scalable/apps/landscape.svg usr/share/lantern-loaders/LANDSCAP.DTA \
  usr/share/doc/lantern-loaders/copyright; do
  echo "$files" | grep -qx "\./$file" || fail "the package lacks /$file"
done

# SDL and FFmpeg are loaded at run time: recommended, not required.
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
for library in libsdl2 libavcodec libavformat libswscale libavutil; do
  echo "$recommends" | grep -q "$library" || fail "$library is not recommended"
  echo "$depends" | grep -q "$library" && fail "$library is required"
done

lintian --fail-on error "$deb" || fail "lintian reports errors"

# The programs unpacked: landscape, started from an empty folder, flies the
# packaged map (a run without a map ends at once with status 1).
dpkg -x "$deb" "$work/root" || fail "dpkg -x failed"
mkdir "$work/empty"
page=$(cd "$work/empty" &&
  "$work/root/usr/bin/landscape" --display=none --keys=1 --timeout=60 </dev/null 2>&1) ||
  fail "the packaged landscape did not fly the packaged map: $page"
echo "$page" | grep -q 'Please place' && fail "the packaged landscape asked for a map"
timeout 30 "$work/root/usr/bin/memorial" --version | grep -qx "memorial $version" ||
  fail "memorial --version is not $version"
# The description names every recording format that --record takes.
description=$(dpkg-deb -f "$deb" Description)
endings=$("$work/root/usr/bin/memorial" --help | grep -o 'FILE\.[a-z0-9]*' | sed 's/^FILE//' | sort -u)
[ -n "$endings" ] || fail "memorial --help names no recording format"
for ending in $endings; do
  echo "$description" | grep -qF "($ending)" || fail "the package's description does not name $ending"
done
echo "ok: $(basename "$deb")"
