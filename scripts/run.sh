#!/usr/bin/env bash
# Builds the application and starts it. Arguments go to the program:
#   scripts/run.sh [FILE.par]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)"
if [ -x build/release/vorlan ]; then
  exec build/release/vorlan "$@"
elif [ -x build/release/vorlan-cli ]; then
  echo "The window is not built yet; starting vorlan-cli." >&2
  exec build/release/vorlan-cli "$@"
else
  echo "Neither vorlan nor vorlan-cli exists yet: the libraries and their tests are built (scripts/test.sh runs them)." >&2
fi
