#!/bin/sh
# The web page's end-to-end test (tests/page/e2e.mjs): builds the page and the
# native programs and mkland into BUILD (default: build/web of the
# repository), installs playwright-core there from npm, and drives the
# chromium found on PATH.
# Exit status: 0 passed, 77 skipped (no web toolchain), anything else failed.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build/web}

skip() {
  echo "web page test skipped: $*" >&2
  exit 77
}
for tool in emcmake em++ chromium node npm python3 pigz cmake ninja; do
  command -v "$tool" >/dev/null || skip "$tool not found"
done

page=$("$root/page/build-page.sh" "$build" --build-only)
# The test's page of three players lies beside the player's files.
cp "$here/players.html" "$page/"
{
  cmake -S "$root" -B "$build/native" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DLOADERS_TESTS=OFF -DLOADERS_BENCH=OFF &&
    ninja -C "$build/native" memorial landscape mkland
} >"$build/native-build.log" 2>&1 || {
  tail -n 40 "$build/native-build.log" >&2
  exit 1
}

modules=$build/node
if [ ! -d "$modules/node_modules/playwright-core" ]; then
  mkdir -p "$modules"
  npm install --prefix "$modules" --no-audit --no-fund --no-save playwright-core@1 \
    >"$build/npm.log" 2>&1 || skip "playwright-core could not be installed from npm (see $build/npm.log)"
fi

work=$build/e2e
rm -rf "$work"
mkdir -p "$work"
# The test's modules are found beside the installed playwright-core.
cp "$here"/*.mjs "$modules/"
node "$modules/e2e.mjs" "$page" "$build/native" "$work" "$root/page/serve.py" \
  "$root/tests/host/run/addresses.txt"
