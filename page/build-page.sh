#!/bin/sh
# Builds the web page into a build folder and serves it:
#   BUILD/wasm    the page's module (web/: both programs and the map maker)
#                 built for the browser with emscripten
#   BUILD/page    the page: index.html at its top, servable as static files
#                 (a gzipped copy beside each that compresses), kept for
#                 visits offline by its service worker (sw.js), and the
#                 page in one file, memorial-landscape.html, which plays
#                 from disk
# Usage: build-page.sh BUILD [--host=ADDR] [--port=N] [--build-only]
# It serves on ADDR (default 127.0.0.1; 0.0.0.0 for every interface) at
# port N (default 8000, or any free port when 8000 is taken), gzipped to
# browsers that take it (serve.py). With
# --build-only nothing is served: the build's output goes to
# BUILD/page-build.log (shown on failure) and the only line printed is the
# page's folder.
set -eu

usage() {
  echo "usage: $0 BUILD [--host=ADDR] [--port=N] [--build-only]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
build=$1
shift
quiet=false
host=127.0.0.1
port=
for arg in "$@"; do
  case $arg in
    --build-only) quiet=true ;;
    --host=?*) host=${arg#--host=} ;;
    --port=*)
      port=${arg#--port=}
      case $port in '' | *[!0-9]*) echo "$0: bad port '$port' (a number from 1 to 65535)" >&2; exit 2 ;; esac
      [ "$port" -ge 1 ] && [ "$port" -le 65535 ] || { echo "$0: bad port '$port' (a number from 1 to 65535)" >&2; exit 2; }
      ;;
    *) usage ;;
  esac
done

here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/.." && pwd)
mkdir -p "$build"
build=$(cd "$build" && pwd)
page=$build/page
log=$build/page-build.log

for tool in cmake ninja emcmake em++ chromium python3 npm pigz; do
  command -v "$tool" >/dev/null || { echo "$0: $tool not found (the web build needs emscripten, cmake, ninja, chromium, python3, npm and pigz)" >&2; exit 1; }
done
# Debian's emscripten finds its node modules there.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
# The module's glue script goes through the closure compiler of
# emscripten's own release (Debian's is older than emscripten takes), from
# npm into the build folder.
closure=$build/closure/node_modules/.bin/google-closure-compiler
export EM_CLOSURE_COMPILER="$closure"

# Chained, since `set -e` does not hold inside a function called by `if`.
steps() {
  { [ -x "$closure" ] || npm install --prefix "$build/closure" --no-audit --no-fund --no-save \
      google-closure-compiler@20220104.0.0; } &&
    emcmake cmake -S "$source" -B "$build/wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release &&
    ninja -C "$build/wasm" loaders
}

if $quiet; then
  if ! steps >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "$0: the build failed; the whole log is $log" >&2
    exit 1
  fi
else
  steps
fi

# The page's own files, as they are (its scripts, the player's among
# them, but the service worker and what the module's glue holds); its
# icons are the programs'.
sources="index.html lantern-player.html style.css manifest.webmanifest
  $(cd "$here" && ls -- *.js | grep -vxe sw.js -e module-files.js)"
icons="memorial.svg landscape.svg"
rm -rf "$page"
mkdir -p "$page"
for file in $sources; do cp "$here/$file" "$page/"; done
python3 "$here/lean.py" "$page"/*.js
for file in $icons; do cp "$source/share/$file" "$page/"; done
cp "$build/wasm/page/loaders.js" "$build/wasm/page/loaders.wasm" "$page/"

# The app icons as PNG pictures, which every phone takes, drawn from the
# SVG by the browser that tests the page.
render_icon() { # SVG SIDE PNG
  printf '<!DOCTYPE html><body style="margin:0"><img src="%s" style="display:block;width:100vw;height:100vh">' \
    "$(basename "$1")" >"$page/render-icon.html"
  sandbox=
  [ "$(id -u)" = 0 ] && sandbox=--no-sandbox
  chromium --headless $sandbox --disable-gpu --hide-scrollbars --default-background-color=00000000 \
    --window-size="$2,$2" --screenshot="$3" "file://$page/render-icon.html" >/dev/null 2>&1 &&
    [ -s "$3" ] || { echo "$0: chromium could not draw the icon $3" >&2; exit 1; }
}
for side in 192 512; do render_icon "$page/landscape.svg" "$side" "$page/landscape-$side.png"; done
rm "$page/render-icon.html"

# The service worker keeps these for visits offline; its version changes
# with them, so that a new page replaces the old one.
kept="./ $(echo $sources) loaders.js loaders.wasm $icons landscape-192.png landscape-512.png"
version=$(cd "$page" && cat $(echo "$kept" | tr ' ' '\n' | grep -v '^\./$') | sha256sum | cut -c1-16)
{
  printf 'const kPage = { version: '"'%s'"', files: [' "$version"
  printf "'%s', " $kept | sed 's/, $//'
  printf '] };\n'
  cat "$here/sw.js"
} >"$page/sw.js"

# The page and the player's frame in one file each, to play from disk.
single=memorial-landscape.html
python3 "$here/one-file.py" "$page" index.html >"$page/$single"
python3 "$here/one-file.py" "$page" lantern-player.html >"$page/lantern-player-one-file.html"

# Gzipped copies beside the files that compress, which serve.py sends to
# the browsers that take them: pigz -11 packs as zopfli does, some 5%
# smaller than gzip -9 in the same format.
for file in "$page"/*; do
  case $file in *.png) ;; *) pigz -11 -k -n "$file" ;; esac
done

# The first load of the player and of the page, held to their budget.
if ! python3 "$here/weight.py" "$page" >"$build/page-weight.txt"; then
  cat "$build/page-weight.txt" >&2
  echo "$0: the page is heavier than its budget" >&2
  exit 1
fi

if $quiet; then
  echo "$page"
  exit 0
fi
cat "$build/page-weight.txt"
echo
echo "The page (bytes, and gzipped as the server sends them):"
total=0
packedTotal=0
for file in $(echo "$kept" | tr ' ' '\n' | grep -v '^\./$') sw.js; do
  size=$(wc -c <"$page/$file")
  packed=$size
  [ -f "$page/$file.gz" ] && packed=$(wc -c <"$page/$file.gz")
  total=$((total + size))
  packedTotal=$((packedTotal + packed))
  printf '  %-20s %8d %8d\n' "$file" "$size" "$packed"
done
printf '  %-20s %8d %8d\n' total "$total" "$packedTotal"
printf 'The page in one file, which plays from disk: %s, %d bytes (%d gzipped)\n' \
  "$page/$single" "$(wc -c <"$page/$single")" "$(wc -c <"$page/$single.gz")"
echo

exec python3 "$here/serve.py" "$page" "$host" "$port"
