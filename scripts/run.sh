#!/usr/bin/env bash
# Installs what is missing, builds Harrowmark and starts it: the desktop window
# when an X display can be reached, otherwise the terminal monitor pinging
# 127.0.0.1 (stop it with Ctrl+C). Raw ICMP sockets need root or CAP_NET_RAW.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHARROWMARK_TESTS=OFF -DHARROWMARK_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target harrowmark harrowmark-term

# Whether the X server named by DISPLAY ([host]:number[.screen]) answers: a
# local one by its socket, a remote or forwarded one by its TCP port.
display_reachable() {
  [[ "${DISPLAY:-}" =~ ^([^:]*):([0-9]+)(\.[0-9]+)?$ ]] || return 1
  local host=${BASH_REMATCH[1]} number=${BASH_REMATCH[2]}
  if [ -z "$host" ] || [ "$host" = unix ]; then
    [ -S "/tmp/.X11-unix/X$number" ]
  else
    timeout 2 bash -c "exec 3<>/dev/tcp/$host/$((6000 + number))" 2>/dev/null
  fi
}

# Under sudo the display's cookie is still the invoking user's.
if [ -z "${XAUTHORITY:-}" ] && [ -n "${SUDO_USER:-}" ]; then
  cookie="$(getent passwd "$SUDO_USER" | cut -d: -f6)/.Xauthority"
  [ -r "$cookie" ] && export XAUTHORITY="$cookie"
fi

if display_reachable; then
  exec "$build/src/app/harrowmark"
else
  echo "No display: starting the terminal monitor on 127.0.0.1 (Ctrl+C stops it)." >&2
  exec "$build/src/app/harrowmark-term" 127.0.0.1
fi
