#!/usr/bin/env bash
# Installs what is missing, builds everything under AddressSanitizer and
# UndefinedBehaviorSanitizer, builds it once more optimised with every
# warning an error, and runs every test (in the sanitizer build). Tests that
# need raw sockets or network namespaces run when this is started as root
# and skip otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# The layers of src/ include one another only through their chief headers,
# and every source is laid out the one way .clang-format describes.
scripts/check-includes.sh
scripts/check-format.sh

build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHARROWMARK_SANITIZE=ON
cmake --build "$build" -j "$(nproc)"

# The optimiser's own checks (bounds, overflows, uses after free) see what
# the sanitizer build does not. Built only: running the tests a second time
# would double the time for little more. The fuzz targets are sanitizer
# builds of their own and are left to the build above.
release=build/release-check
cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHARROWMARK_WERROR=ON -DHARROWMARK_FUZZ=OFF
cmake --build "$release" -j "$(nproc)"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
