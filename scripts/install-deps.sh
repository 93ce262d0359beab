#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need, plus
# the extra groups named as arguments:
#   packaging   what scripts/package.sh needs to build and check the .deb
# Packages already present are left alone, so a second run needs no network.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-charts-dev libgl-dev
  zlib1g-dev nettle-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # clang with its libFuzzer runtime builds the SQL fuzz target
  clang libclang-rt-14-dev
  iproute2 xvfb xauth
)

for group in "$@"; do
  case "$group" in
    # The Release build of the desktop program: Qt Charts' CMake package
    # requires Qt OpenGL and Qt Gui's looks for XKB. dpkg-shlibdeps (dpkg-dev)
    # finds the package's library dependencies and CPack asks file which
    # installed files are programs; the other two check the desktop entry and
    # the finished package.
    packaging) packages+=(libqt6opengl6-dev libxkbcommon-dev dpkg-dev file desktop-file-utils lintian) ;;
    *) echo "install-deps.sh: unknown group '$group' (known: packaging)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
