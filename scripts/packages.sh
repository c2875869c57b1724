# Debian packages the project needs, and how they get onto the machine.
# Sourced by ./check and ./play.

# To build and run the programs (window display, recording, snapshots).
RUN_PACKAGES="cmake ninja-build g++ pkg-config zlib1g-dev libpng-dev libsdl2-dev libgif-dev"
# To test them: the formatting, unit tests, benchmarks, the window under a
# virtual X server, the terminal under tmux.
TEST_PACKAGES="clang-format libgtest-dev libbenchmark-dev xvfb xdotool x11-apps imagemagick tmux python3"
# To build and test the web page.
WEB_PACKAGES="emscripten chromium"
# To fuzz mkland's picture reader (clang's libFuzzer; not used by ./check).
FUZZ_PACKAGES="clang libclang-rt-14-dev"

missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

# Installs what is missing when run as root; otherwise prints the exact
# command and fails.
ensure_packages() {
  local missing
  missing=$(missing_packages "$@" | tr '\n' ' ')
  [ -z "${missing// /}" ] && return 0
  if [ "$(id -u)" = 0 ]; then
    echo "installing: $missing" >&2
    apt-get update -qq >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >&2
  else
    echo "missing Debian packages; install them with:" >&2
    echo "  sudo apt-get install -y $missing" >&2
    return 1
  fi
}
