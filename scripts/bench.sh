#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them; extra arguments go to every
# benchmark binary (for example --benchmark_filter=Checksum).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHARROWMARK_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
for b in $(find "$build/bench" -type f -executable -name '*_bench' | sort); do
  echo "== $(basename "$b")"
  "$b" "$@"
done
