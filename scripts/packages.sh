# Debian packages the project needs, and how they get onto the machine.
# Sourced by ./check and ./play.

# To build and run the programs (window display, snapshots, GIF and video
# recordings; FFmpeg's -dev packages bring the H.264 and AV1 encoders).
RUN_PACKAGES="cmake ninja-build g++ pkg-config zlib1g-dev libpng-dev libsdl2-dev libgif-dev
  libavcodec-dev libavformat-dev libswscale-dev libavutil-dev"
# To test them: the formatting, unit tests, benchmarks, the window under a
# virtual X server, the terminal under tmux, recordings decoded by ffmpeg
# and ffprobe, a user other than root (setpriv), the installed manual
# pages and desktop entries, the Debian package built and checked.
TEST_PACKAGES="clang-format libgtest-dev libbenchmark-dev xvfb xdotool x11-apps imagemagick tmux python3
  ffmpeg util-linux man-db desktop-file-utils debhelper dpkg-dev lintian"
# To build and test the web page (npm installs the closure compiler for
# the module's glue and the test's playwright-core; chromium also draws
# the page's PNG icons; pigz packs the gzipped copies).
WEB_PACKAGES="emscripten chromium npm python3 pigz"
# To fuzz mkland's picture reader (clang's libFuzzer; not used by ./check).
FUZZ_PACKAGES="clang libclang-rt-14-dev"

# The installed packages, one a line, and the names they provide: a
# package from elsewhere may stand in for one of these (a nodejs that
# carries its own npm provides npm).
installed_packages() {
  dpkg-query -W -f='${db:Status-Abbrev}|${Package}|${Provides}\n' 2>/dev/null | awk -F'|' '
    $1 ~ /^ii/ {
      print $2
      count = split($3, provided, /, */)
      for (i = 1; i <= count; ++i) {
        sub(/ .*/, "", provided[i])
        if (provided[i] != "") print provided[i]
      }
    }'
}

missing_packages() {
  local installed p
  installed=$(installed_packages)
  for p in "$@"; do
    grep -qx -- "$p" <<<"$installed" || echo "$p"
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
