#!/usr/bin/env bash
# Builds the MD5 benchmark in Release and runs it, then prints the ratios the
# figures in bench/md5.md are read from. The test file (256 MiB) goes to
# $VORLAN_BENCH_DIR, default the system's temporary directory: point it at a
# disk-backed file system.
#   bench/md5.sh [extra benchmark flags]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VORLAN_BENCH_BUILD:-build/bench-release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLAN_GUI=OFF -DVORLAN_TESTS=OFF >/dev/null
cmake --build "$build" --target md5_bench
lscpu | grep 'Model name'
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$build/bench/md5_bench" --benchmark_out="$out" --benchmark_out_format=json "$@"
python3 - "$out" <<'PY'
import json, sys
# With repetitions, the best run of each benchmark counts: on a shared
# machine the slower ones measure the neighbours.
runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type") == "aggregate":
        continue
    name = b["name"].split("/")[0] if not b["name"].startswith("BM_Reader") else b.get("label", b["name"])
    if name not in runs or b["bytes_per_second"] > runs[name]:
        runs[name] = b["bytes_per_second"]
def speed(name):
    return runs[name] / 1e6 if name in runs else None
hasher, openssl, hashfile = speed("BM_Md5Hasher"), speed("BM_OpenSslMd5"), speed("BM_HashFileCached")
if hasher and openssl:
    print(f"Md5Hasher / OpenSSL MD5:            {hasher:7.0f} / {openssl:7.0f} MB/s = {hasher / openssl:.1%}")
if hasher and hashfile:
    print(f"hashFile (cached file) / Md5Hasher: {hashfile:7.0f} / {hasher:7.0f} MB/s = {hashfile / hasher:.1%}")
for name, value in runs.items():
    if not name.startswith("BM_"):
        print(f"reader {name:36s} {value / 1e6:7.0f} MB/s")
PY
