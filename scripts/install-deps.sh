#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need, plus
# the extra groups named as arguments:
#   packaging   what scripts/package.sh needs to build and check the .deb
# Packages already present are left alone, so a second run needs no network.
# Nothing is left to apt's recommendations: every package a step needs is
# named below, so a minimal Debian 12 gets the same set as a full desktop.
set -euo pipefail

# Compiling and linking the libraries, the tools and both programs.
build=(
  g++ cmake ninja-build pkg-config
  ccache              # the top CMakeLists.txt compiles through it when present
  qt6-base-dev libgl-dev
  libqt6opengl6-dev   # Qt Charts' CMake package requires Qt OpenGL
  libxkbcommon-dev    # Qt Gui's CMake package looks for XKB
  qt6-charts-dev      # qt6-base-dev above also brings Qt Network, for the update check
  zlib1g-dev nettle-dev  # nettle's hogweed also checks the update check's Ed25519 signatures
  libunwind-dev       # the crash reporter's stack traces, also from a fatal signal's handler,
                      # where its local walk is async-signal-safe
  libedit-dev         # cairn-sql's prompt: line editing and a history kept between sessions
  libcanberra-dev     # the window's alert sounds: the desktop's event sound library
)

# The test suites and the benchmarks.
test=(
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev      # the engine's benchmarks run the same work through it, for comparison
  clang libclang-rt-14-dev  # clang++ and its libFuzzer and sanitizer runtimes build the fuzz targets
  clang-format-14     # the layout check of every source (scripts/check-format.sh)
  iproute2            # `ip netns`: the echo tests ping hosts in namespaces they build
  nftables            # `nft`: path tests make routers drop a share of probes or answers
  iputils-ping        # the system's ping, which the finer round-trip times are checked against
  openssl             # makes the self-signed certificate of the update check's HTTPS test server
  tmux                # a real terminal whose screen the status-line tests read
  curl                # a real HTTP client that scrapes harrowmark-term's metrics
)

# Starting the programs.
run=(
  qt6-qpa-plugins     # Qt's platform plugins beyond those in libqt6gui6
  fonts-dejavu-core   # without a font every caption and label draws empty
  libcap2-bin         # setcap, to let a user without root open raw sockets
  xvfb xauth          # xvfb-run: the desktop window on a machine without a screen
  libedit2            # the editline library cairn-sql's prompt runs on
  libcanberra0        # plays the alert sounds (its ALSA driver also into the tests' null device)
  sound-theme-freedesktop  # the theme's dialog-warning, dialog-error, complete and bell sounds
)

extra=()
for group in "$@"; do
  case "$group" in
    # dpkg-shlibdeps (dpkg-dev) finds the package's library dependencies and
    # CPack asks file which installed files are programs; the other two check
    # the desktop entry and the finished package.
    packaging) extra+=(dpkg-dev file desktop-file-utils lintian) ;;
    *) echo "install-deps.sh: unknown group '$group' (known: packaging)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${build[@]}" "${test[@]}" "${run[@]}" "${extra[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
