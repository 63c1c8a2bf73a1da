#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the application and starts it. Arguments go to the program:
#   scripts/run.sh [FILE.par]
# Only the window and the libraries it links are built (no tests, benchmarks
# or fuzzers), optimised, without compiler warnings.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVORLAN_TESTS=OFF -DVORLAN_BENCH=OFF -DVORLAN_FUZZ=OFF >/dev/null
# Whether CMake found Qt 6 shows in the targets it wrote. The list is read
# whole before it is searched: grep -q in a pipe stops at the first match,
# ninja then dies of SIGPIPE, and pipefail would count that as no window.
targets=$(ninja -C "$build" -t targets all)
if grep -q '^vorlan:' <<<"$targets"; then
  cmake --build "$build" --target vorlan -j "$(nproc)"
  exec "$build/vorlan" "$@"
fi
echo "Qt 6 was not found, so the window is not built; starting vorlan-cli." >&2
cmake --build "$build" --target vorlan-cli -j "$(nproc)"
exec "$build/vorlan-cli" "$@"
