#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package: build/package/vorlan_<version>_<arch>.deb.
# Installs what is missing first, builds the two programs and their data
# optimised (no tests, benchmarks or fuzzers) and runs cpack.
#   sudo dpkg -i build/package/vorlan_*.deb     installs it
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=build/package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DVORLAN_TESTS=OFF -DVORLAN_BENCH=OFF -DVORLAN_FUZZ=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G DEB -B "$PWD" >/dev/null)
ls "$build"/vorlan_*.deb
