#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs every test twice: an optimised build with warnings as
# errors, then a build under AddressSanitizer and UndefinedBehaviorSanitizer.
# The optimised suite uses -O2 (RelWithDebInfo): GCC 12's -O3 reports
# -Warray-bounds inside libstdc++'s vector growth that are not ours to fix.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DVORLAN_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
}

run_suite build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DVORLAN_SANITIZE=ON -DVORLAN_BENCH=OFF
# Fuzz smoke run: each fuzzer for 30 seconds, where clang is installed.
if command -v clang++ >/dev/null; then
  BUILD_DIR=build/fuzz fuzz/run.sh 30
fi
# The arm64 cross build under qemu, when asked for (it installs a cross
# compiler and takes a while): VORLAN_CROSS_ARM64=1 scripts/test.sh
if [ "${VORLAN_CROSS_ARM64:-}" = 1 ]; then
  scripts/cross-arm64.sh
fi
echo "All tests passed."
