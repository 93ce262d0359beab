#!/usr/bin/env bash
# Fails when a source of src, tests, tools, bench or fuzz is not laid out the
# way .clang-format says; clang-format names each place and its fix.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format-14 >/dev/null || { echo "check-format: clang-format-14 is missing (apt-get install clang-format-14)" >&2; exit 2; }
find src tests tools bench fuzz -type f \( -name '*.h' -o -name '*.cpp' \) -print0 |
  xargs -0 -r -n 50 -P "$(nproc)" clang-format-14 --dry-run -Werror
