#!/bin/sh
# Builds the web page into a build folder and serves it:
#   BUILD/wasm    the page's module (web/: both programs and the map maker)
#                 built for the browser with emscripten
#   BUILD/page    the page: index.html at its top, servable as static files
# Usage: build-page.sh BUILD [--host=ADDR] [--port=N] [--build-only]
# It serves on ADDR (default 127.0.0.1; 0.0.0.0 for every interface) at
# port N (default 8000, or any free port when 8000 is taken). With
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

for tool in cmake ninja emcmake em++; do
  command -v "$tool" >/dev/null || { echo "$0: $tool not found (the web build needs emscripten, cmake and ninja)" >&2; exit 1; }
done
# Debian's emscripten finds its node modules there.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

# Chained, since `set -e` does not hold inside a function called by `if`.
steps() {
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

sources="index.html style.css page.js screen.js maps.js"
rm -rf "$page"
mkdir -p "$page"
for file in $sources; do cp "$here/$file" "$page/"; done
cp "$build/wasm/web/loaders.js" "$build/wasm/web/loaders.wasm" "$page/"

if $quiet; then
  echo "$page"
  exit 0
fi
echo
echo "The page (bytes, and gzipped as a compressing server sends them):"
total=0
packedTotal=0
for file in $sources loaders.js loaders.wasm; do
  size=$(wc -c <"$page/$file")
  packed=$(gzip -9c "$page/$file" | wc -c)
  total=$((total + size))
  packedTotal=$((packedTotal + packed))
  printf '  %-16s %8d %8d\n' "$file" "$size" "$packed"
done
printf '  %-16s %8d %8d\n' total "$total" "$packedTotal"
echo

# A quiet static server.
exec python3 - "$page" "$host" "$port" <<'PY'
import functools, http.server, socket, sys

page, host, port = sys.argv[1], sys.argv[2], sys.argv[3]

class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

class Server(http.server.ThreadingHTTPServer):
    # An address with a colon is IPv6.
    address_family = socket.AF_INET6 if ":" in host else socket.AF_INET

serve = functools.partial(Handler, directory=page)
try:
    try:
        server = Server((host, int(port or 8000)), serve)
    except OSError:
        if port:
            raise
        server = Server((host, 0), serve)
except OSError as error:
    sys.exit(f"build-page.sh: cannot serve on {host}:{port or 8000}: {error.strerror}")
shown = f"[{host}]" if ":" in host else host
if host in ("0.0.0.0", "::"):
    print(f"Serving on every address of this machine at port {server.server_port}: open "
          f"http://ADDRESS:{server.server_port}/ (Ctrl-C stops the server)", flush=True)
else:
    print(f"Open http://{shown}:{server.server_port}/ (Ctrl-C stops the server)", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PY
