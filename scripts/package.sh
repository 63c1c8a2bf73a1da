#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages into build/package (or the folder given):
#   vorlan-cli_<version>_<arch>.deb   the terminal program, no Qt
#   vorlan_<version>_<arch>.deb       the window; depends on vorlan-cli
# Installs what is missing first, builds the two programs and their data
# optimised and hardened (no tests, benchmarks or fuzzers) and runs cpack.
#   sudo apt install ./build/package/vorlan-cli_*.deb ./build/package/vorlan_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${1:-build/package}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DVORLAN_HARDENING=ON -DVORLAN_TESTS=OFF -DVORLAN_BENCH=OFF -DVORLAN_FUZZ=OFF \
  "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
(cd "$build" && rm -f ./*.deb && cpack -G DEB -B "$PWD" >/dev/null)
ls "$build"/*.deb
