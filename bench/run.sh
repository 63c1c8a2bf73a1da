#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The headline benchmark: check, create and repair of one seeded data set
# (20 files, 521,107,769 bytes) by vorlan-cli against par2, parchive,
# md5sum and cat, interleaved so a busy neighbour hurts every tool alike.
# Prints per tool the median wall time, the spread (min-max), the median CPU
# time (user + system) and the largest peak RSS (/usr/bin/time -v), then the
# ratios the goals are stated in.
#   bench/run.sh [runs]          (default 5)
# Environment: VORLAN_BENCH_BUILD (build dir, default build/bench-release),
# VORLAN_BENCH_DIR (data set parent, default $TMPDIR or /tmp),
# VORLAN_BENCH_PAR2_CREATE=1 also times par2's creation (slow: one run).
# Run as root, the cold-cache section drops the page cache before each run.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${VORLAN_BENCH_BUILD:-build/bench-release}
dir=${VORLAN_BENCH_DIR:-${TMPDIR:-/tmp}}/vorlan-run-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLAN_GUI=OFF -DVORLAN_TESTS=OFF >/dev/null
cmake --build "$build" --target vorlan-cli engines_bench >/dev/null
cli=$(realpath "$build/vorlan-cli")
export XDG_CONFIG_HOME=$(mktemp -d)
source bench/timing.sh
bench_results=$(mktemp)
trap 'rm -rf "$bench_results" "$XDG_CONFIG_HOME"' EXIT

lscpu | grep 'Model name' | sed 's/  */ /g'
echo "cores: $(nproc), memory: $(free -g | awk '/Mem:/ {print $2}') GiB, kernel: $("$build/bench/engines_bench" kernel), load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -rf "$dir"
"$build/bench/engines_bench" generate "$dir" 20240601
cd "$dir"
data=(data*.bin)
echo "data set: ${#data[@]} files, $(du -cb "${data[@]}" | tail -1 | cut -f1) bytes; $runs runs"

missing=(data03.bin data11.bin data17.bin)
hide() { mkdir -p kept; for f in "${missing[@]}"; do mv "$f" kept/; done; }
verify() {  # the rebuilt files must equal the originals
    for f in "${missing[@]}"; do cmp -s "$f" "kept/$f" || { echo "$1 rebuilt $f wrongly" >&2; exit 1; }; done
    rm -rf kept
}

# Sets to check and repair: ours (also read by parchive) and par2's, with
# 20 % redundancy (3 missing files of 20 are 15 % of the data) in 200 blocks
# (par2 repair time grows with blocks missing times blocks in all).
"$cli" create --par1 -q -n 10 -a set "${data[@]}"
par2 c -q -q -b200 -r20 p2.par2 "${data[@]}" > /dev/null
cat "${data[@]}" set.p* > /dev/null

for ((i = 0; i < runs; i++)); do
    bench_measure cat cat "${data[@]}" set.p*
    bench_measure md5sum_data md5sum "${data[@]}"
    bench_measure md5sum_all md5sum "${data[@]}" set.p*
    bench_measure check "$cli" check -q set.par
    bench_measure parchive_c parchive c set.par
    bench_measure par2_v par2 v -q -q p2.par2
    rm -rf out && mkdir out
    bench_measure create "$cli" create --par1 -q -n 10 -o out -a out "${data[@]}"
    rm -rf out theirs.p*
    bench_measure parchive_a parchive a -n10 theirs.par "${data[@]}"
    rm -f theirs.p*
    hide; bench_measure repair "$cli" repair -q -y set.par; verify ours
    hide; bench_measure parchive_r parchive r set.par; verify parchive
    hide; bench_measure par2_r par2 r -q -q p2.par2; verify par2
    rm -f "${data[@]/%/.1}"  # par2 keeps damaged copies; none expected
done
if [[ ${VORLAN_BENCH_PAR2_CREATE:-0} == 1 ]]; then
    bench_measure par2_c par2 c -q -q -b200 -r10 p2new.par2 "${data[@]}"
    rm -f p2new*.par2
fi
if [[ $(id -u) == 0 ]]; then
    for ((i = 0; i < runs; i++)); do
        sync; echo 3 > /proc/sys/vm/drop_caches; bench_measure cold_md5sum_all md5sum "${data[@]}" set.p*
        sync; echo 3 > /proc/sys/vm/drop_caches; bench_measure cold_check "$cli" check -q set.par
    done
fi

echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
bench_report \
    "check / md5sum (data + PAR)|check|md5sum_all|<= 0.6" \
    "check / parchive c|check|parchive_c|" \
    "check / par2 v|check|par2_v|" \
    "create -n 10 / md5sum (data)|create|md5sum_data|<= 0.6; engine goal <= 1.2" \
    "create / parchive a -n10|create|parchive_a|<= 0.2" \
    "repair 3 of 20 / par2 r|repair|par2_r|<= 0.33" \
    "repair 3 of 20 / parchive r|repair|parchive_r|<= 0.4" \
    "cold check / cold md5sum|cold_check|cold_md5sum_all|<= 1.0"
