#!/usr/bin/env bash
# Installs what is missing, builds Harrowmark and starts it: the desktop window
# when a display is available, otherwise the terminal monitor pinging 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHARROWMARK_TESTS=OFF -DHARROWMARK_BENCH=OFF
cmake --build "$build" -j "$(nproc)"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/src/app/harrowmark"
else
  exec "$build/src/app/harrowmark-term" 127.0.0.1
fi
