#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need.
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
