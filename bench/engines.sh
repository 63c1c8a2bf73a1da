#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times the coding engines against the peers on one seeded data set (20
# files, about 490 MiB, kept in the page cache), interleaving the tools so a
# busy neighbour hurts all of them alike, and prints medians and ratios:
#   create:  engines_bench create (10 volumes)  vs md5sum and parchive a -n10
#   restore: engines_bench restore (3 of 20 missing, set already checked)
#            vs parchive r on the same set
# Peak memory comes from /usr/bin/time -v. The data set goes to
# $VORLAN_BENCH_DIR (default: the system's temporary directory).
#   bench/engines.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${VORLAN_BENCH_BUILD:-build/bench-release}
dir=${VORLAN_BENCH_DIR:-${TMPDIR:-/tmp}}/vorlan-engines-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLAN_GUI=OFF -DVORLAN_TESTS=OFF >/dev/null
cmake --build "$build" --target engines_bench >/dev/null
bench="$build/bench/engines_bench"

lscpu | grep 'Model name' | sed 's/  */ /g'
echo "kernel: $("$bench" kernel), cores: $(nproc), memory: $(free -g | awk '/Mem:/ {print $2}') GiB"
rm -rf "$dir"
"$bench" generate "$dir" 20240601
echo "data set: $(ls "$dir"/data*.bin | wc -l) files, $(du -cb "$dir"/data*.bin | tail -1 | cut -f1) bytes"
cat "$dir"/data*.bin > /dev/null

# Runs a command under /usr/bin/time; prints "seconds peak-KiB cpu-seconds"
# (cpu: user + system, which a busy neighbour does not inflate).
measure() {
    local log
    log=$(mktemp)
    /usr/bin/time -f '%e %M %U %S' -o "$log" "$@" > /dev/null 2>&1
    awk '{print $1, $2, $3 + $4}' "$log" > "$log.2" && mv "$log.2" "$log"
    cat "$log"
    rm -f "$log"
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

results=$(mktemp)
trap 'rm -f "$results"' EXIT
missing="data03.bin data11.bin data17.bin"
for ((i = 0; i < runs; i++)); do
    echo "md5sum $(measure md5sum "$dir"/data*.bin)" >> "$results"
    rm -f "$dir"/theirs.p* "$dir"/bench.p*
    echo "parchive_create $(cd "$dir" && measure parchive a -n10 theirs.par data*.bin)" >> "$results"
    rm -f "$dir"/theirs.p*
    echo "ours_create $(measure "$bench" create "$dir" 10)" >> "$results"
    mkdir -p "$dir/kept"
    for f in $missing; do mv "$dir/$f" "$dir/kept/"; done
    echo "parchive_restore $(cd "$dir" && measure parchive r bench.par)" >> "$results"
    for f in $missing; do cmp -s "$dir/$f" "$dir/kept/$f" || { echo "parchive rebuilt $f wrongly" >&2; exit 1; }; rm "$dir/$f"; done
    echo "ours_restore $(measure "$bench" restore "$dir")" >> "$results"
    for f in $missing; do cmp -s "$dir/$f" "$dir/kept/$f" || { echo "we rebuilt $f wrongly" >&2; exit 1; }; done
    rm -rf "$dir/kept"
done

stat() { awk -v t="$1" '$1 == t {print $2}' "$results" | median; }
peak() { awk -v t="$1" '$1 == t {print $3}' "$results" | sort -n | tail -1; }
cpu() { awk -v t="$1" '$1 == t {print $4}' "$results" | median; }
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-18s %10s %12s %12s\n' tool "median s" "median cpu s" "peak RSS KiB"
for t in md5sum parchive_create ours_create parchive_restore ours_restore; do
    printf '%-18s %10s %12s %12s\n' "$t" "$(stat $t)" "$(cpu $t)" "$(peak $t)"
done
python3 - "$(stat md5sum)" "$(stat parchive_create)" "$(stat ours_create)" \
    "$(stat parchive_restore)" "$(stat ours_restore)" <<'PY'
import sys
md5, pc, oc, pr, orr = map(float, sys.argv[1:])
print(f"create:  ours / md5sum = {oc / md5:.2f} (goal <= 1.2), ours / parchive = {oc / pc:.2f}")
print(f"restore: ours / parchive r = {orr / pr:.2f} (goal < 0.5)")
PY
