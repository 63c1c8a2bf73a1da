#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the MD5 benchmark in Release and runs it, then prints the ratios the
# figures in bench/md5.md are read from. The test file (256 MiB) goes to
# $VORLAN_BENCH_DIR, default the system's temporary directory: point it at a
# disk-backed file system.
# On a machine shared with other work, VORLAN_BENCH_RT=1 runs the benchmark
# at real-time priority (chrt -f 5, needs root) so the neighbours' load does
# not decide the figures.
#   bench/md5.sh [extra benchmark flags]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VORLAN_BENCH_BUILD:-build/bench-release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLAN_GUI=OFF -DVORLAN_TESTS=OFF >/dev/null
cmake --build "$build" --target md5_bench
lscpu | grep 'Model name'
out=$(mktemp)
trap 'rm -f "$out"' EXIT
priority=()
[ "${VORLAN_BENCH_RT:-0}" = 1 ] && priority=(chrt -f 5)
"${priority[@]}" "$build/bench/md5_bench" --benchmark_out="$out" --benchmark_out_format=json \
  --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true "$@"
python3 - "$out" <<'PY'
import json, sys
# Two speeds per benchmark: by wall-clock time, and by the CPU time of the
# calling thread (what the caller pays; the read-ahead helper runs beside it).
# With repetitions the best run counts: on a shared machine the slower ones
# measure the neighbours.
real, cpu = {}, {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type") == "aggregate":
        continue
    name = b.get("label") or b["name"].split("/")[0]
    by_real = b["bytes_per_second"]
    by_cpu = by_real * b["real_time"] / b["cpu_time"]
    real[name] = max(real.get(name, 0), by_real)
    cpu[name] = max(cpu.get(name, 0), by_cpu)
def line(title, a, b):
    if a in real and b in real:
        print(f"{title:36s} wall {real[a] / 1e6:5.0f} / {real[b] / 1e6:5.0f} MB/s = {real[a] / real[b]:6.1%}"
              f"   caller CPU {cpu[a] / 1e6:5.0f} / {cpu[b] / 1e6:5.0f} MB/s = {cpu[a] / cpu[b]:6.1%}")
line("Md5Hasher / OpenSSL MD5", "BM_Md5Hasher", "BM_OpenSslMd5")
line("hashFile (cached file) / Md5Hasher", "BM_HashFileCached", "BM_Md5Hasher")
for name in sorted(real):
    if not name.startswith("BM_"):
        print(f"reader {name:29s} wall {real[name] / 1e6:5.0f} MB/s   caller CPU {cpu[name] / 1e6:5.0f} MB/s")
PY
