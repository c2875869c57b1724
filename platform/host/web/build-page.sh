#!/bin/sh
# Builds the web page into a build folder and serves it on 127.0.0.1:
#   BUILD/native  the native build of mkland, which makes the default map
#   BUILD/wasm    memorial and landscape built for the browser (emscripten)
#   BUILD/page    the page: index.html at its top, servable as static files
# Usage: build-page.sh BUILD [--build-only]
# With --build-only nothing is served: the build's output goes to
# BUILD/page-build.log (shown on failure) and the only line printed is the
# page's folder.
set -eu

usage() {
  echo "usage: $0 BUILD [--build-only]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
build=$1
quiet=false
case ${2-} in
  --build-only) quiet=true ;;
  '') ;;
  *) usage ;;
esac
[ $# -le 2 ] || usage

here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../../.." && pwd)
mkdir -p "$build"
build=$(cd "$build" && pwd)
page=$build/page
log=$build/page-build.log

for tool in cmake ninja emcmake em++; do
  command -v "$tool" >/dev/null || { echo "$0: $tool not found (the web build needs emscripten, cmake and ninja)" >&2; exit 1; }
done
# Debian's emscripten finds its node modules there.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

# Chained, since `set -e` does not hold inside a function called by `if`.
steps() {
  cmake -S "$source" -B "$build/native" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DLOADERS_TESTS=OFF -DLOADERS_BENCH=OFF &&
    ninja -C "$build/native" mkland &&
    emcmake cmake -S "$source" -B "$build/wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release &&
    ninja -C "$build/wasm" memorial landscape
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

mkdir -p "$page"
for file in index.html page.js style.css; do cp "$here/$file" "$page/"; done
for program in memorial landscape; do
  cp "$build/wasm/$program/$program.js" "$build/wasm/$program/$program.wasm" "$page/"
done
"$build/native/tools/mkland/mkland" --force -o "$page/LANDSCAP.DTA" >/dev/null

if $quiet; then
  echo "$page"
  exit 0
fi
echo
echo "The page (bytes, and gzipped as a compressing server sends them):"
total=0
for file in index.html page.js style.css memorial.js memorial.wasm landscape.js landscape.wasm LANDSCAP.DTA; do
  size=$(wc -c <"$page/$file")
  packed=$(gzip -9c "$page/$file" | wc -c)
  total=$((total + size))
  printf '  %-16s %8d %8d\n' "$file" "$size" "$packed"
done
printf '  %-16s %8d\n' total "$total"
echo

# A quiet static server: port 8000, or any free one when that is taken.
exec python3 - "$page" <<'PY'
import functools, http.server, sys

class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

serve = functools.partial(Handler, directory=sys.argv[1])
try:
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 8000), serve)
except OSError:
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), serve)
print(f"Open http://127.0.0.1:{server.server_port}/ (Ctrl-C stops the server)", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PY
