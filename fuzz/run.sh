#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzzers with clang (ASan, UBSan, libFuzzer) and runs each for a
# given number of seconds, one after another, from seed corpora written by
# our own creation engine and writers plus, when it is installed, parchive.
#
#   fuzz/run.sh [SECONDS] [FUZZER ...]
#
# SECONDS defaults to 30; FUZZER names (par_header, archive_state, ...) limit
# the run to those. Environment: BUILD_DIR (default build/fuzz), WORK_DIR
# for corpora and findings (default BUILD_DIR/runs), JOBS for the build.
# A finding stops the run with status 1; its input is left in
# WORK_DIR/<fuzzer>/findings.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
build=${BUILD_DIR:-build/fuzz}
work=${WORK_DIR:-$build/runs}
jobs=${JOBS:-$(nproc)}
all=(par_header par_name par2_packets par2_set par2_solve archive_state settings_document command_line cli_options)
fuzzers=("$@")
[ ${#fuzzers[@]} -gt 0 ] || fuzzers=("${all[@]}")

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DVORLAN_FUZZ=ON -DVORLAN_WERROR=ON \
  -DVORLAN_GUI=OFF -DVORLAN_TESTS=OFF -DVORLAN_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(fuzz_seeds)
for fuzzer in "${fuzzers[@]}"; do targets+=("${fuzzer}_fuzzer"); done
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# Seeds: regenerated on every run so they follow the format as it is now.
seeds="$work/seeds"
rm -rf "$seeds"
"$build/fuzz/fuzz_seeds" "$seeds"
if command -v parchive >/dev/null; then
  set_dir=$(mktemp -d)
  trap 'rm -rf "$set_dir"' EXIT
  head -c 300 /dev/urandom >"$set_dir/first.bin"
  printf 'short text\n' >"$set_dir/second.txt"
  : >"$set_dir/empty"
  (cd "$set_dir" && parchive a -n2 interop.par first.bin second.txt empty >/dev/null 2>&1)
  for file in "$set_dir"/interop.*; do cp "$file" "$seeds/par_header/parchive-$(basename "$file")"; done
fi

if command -v par2 >/dev/null; then
  set_dir2=$(mktemp -d)
  head -c 300 /dev/urandom >"$set_dir2/first.bin"
  printf 'short text\n' >"$set_dir2/second.txt"
  (cd "$set_dir2" && par2 c -q -s64 -c2 interop.par2 first.bin second.txt >/dev/null 2>&1)
  mkdir -p "$seeds/par2_packets" "$seeds/par2_set"
  for file in "$set_dir2"/interop*.par2; do
    cp "$file" "$seeds/par2_packets/par2-$(basename "$file")"
    # par2_set: the first byte says where the input is cut into two files.
    { printf '\377'; cat "$file"; } >"$seeds/par2_set/par2-$(basename "$file")"
  done
  rm -rf "$set_dir2"
fi

status=0
for fuzzer in "${fuzzers[@]}"; do
  corpus="$work/$fuzzer/corpus"
  findings="$work/$fuzzer/findings"
  mkdir -p "$corpus" "$findings" "$seeds/$fuzzer"
  echo "== $fuzzer: ${seconds}s"
  # The evolving corpus is kept between runs; the seeds are read alongside.
  if ! "$build/fuzz/${fuzzer}_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$findings/" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
      "$corpus" "$seeds/$fuzzer" 2>"$work/$fuzzer/log"; then
    echo "!! $fuzzer found a fault; input in $findings, log in $work/$fuzzer/log"
    tail -n 40 "$work/$fuzzer/log"
    status=1
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)' \
    "$work/$fuzzer/log" || true
  grep -E '^#[0-9]+.*DONE' "$work/$fuzzer/log" | tail -n 1 || true
done
exit $status
