#!/usr/bin/env bash
# Builds the Debian package build/package/harrowmark_<version>_<arch>.deb:
# installs what is missing, makes a Release build without sanitizers, tests
# or benchmarks, checks that the build refuses updates signed with a
# published key, checks the desktop entry, packs with CPack's DEB generator
# and lists what lintian still says about the result. CPack is part of the
# cmake the build already runs, so the package comes from the same install
# rules as any other install and needs no second description of the build.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh packaging

# Debian's hardening flags (fortified calls, stack protector, read-only
# relocations bound at start): the monitors run with a raw-socket capability.
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }

build=build/package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DHARROWMARK_SANITIZE=OFF -DHARROWMARK_TESTS=OFF -DHARROWMARK_BENCH=OFF -DHARROWMARK_GUI=ON \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)"
cmake --build "$build" -j "$(nproc)"

# The package is built without the maker's key unless one is passed; either
# way it must not believe what the published test key signs.
tests/app/update/published-key-refused.sh "$build/tools/harrowmark-sign-update/harrowmark-sign-update"

desktop-file-validate packaging/harrowmark.desktop

rm -f "$build"/harrowmark_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/harrowmark_*.deb)

# lintian's findings are shown, not fatal: what it still reports is known
# and explained in the README.
echo "lintian $deb:"
lintian --info "$deb" || true
echo "Built $deb"
