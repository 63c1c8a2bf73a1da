#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The PAR 2.0 benchmark: create (10 % and 30 % recovery), verify of an
# intact set and repair (2 files missing, 50 damaged blocks scattered over
# 10 others) by vorlan-cli against par2-turbo, Debian's par2 and md5sum on
# the seeded set of bench/run.sh (20 files, 521,107,769 bytes), then create
# and verify of 5000 files of 100 KiB, then the solve job: a repair of 1700
# blocks missing out of 20000 (100 files of 1 MB, 8 gone and 100 blocks
# damaged in 10 others), where solving for the missing blocks dominates. Every tool runs interleaved with the
# others; bench/timing.sh prints medians, spreads, CPU, peak RSS and ratios.
#   bench/par2.sh [runs]          (default 3)
# Environment: VORLAN_BENCH_BUILD (build dir, default build/bench-release),
# VORLAN_BENCH_DIR (data sets' parent, default $TMPDIR or /tmp),
# VORLAN_BENCH_TURBO (the par2-turbo binary, default ../shared/peers/par2-turbo),
# VORLAN_BENCH_PAR2_SLOW=1 also times Debian par2's create and repair (one
# run each: tens of seconds), VORLAN_BENCH_ONE_FILE=BYTES also creates 10 %
# and 30 % of one file of BYTES (2147483648 for the 2 GiB case) with both
# tools.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
build=${VORLAN_BENCH_BUILD:-build/bench-release}
parent=${VORLAN_BENCH_DIR:-${TMPDIR:-/tmp}}
turbo=$(realpath "${VORLAN_BENCH_TURBO:-../shared/peers/par2-turbo}")
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLAN_GUI=OFF -DVORLAN_TESTS=OFF >/dev/null
cmake --build "$build" --target vorlan-cli engines_bench >/dev/null
cli=$(realpath "$build/vorlan-cli")
generate=$(realpath "$build/bench/engines_bench")
export XDG_CONFIG_HOME=$(mktemp -d)
source bench/timing.sh
bench_results=$(mktemp)
trap 'rm -rf "$bench_results" "$XDG_CONFIG_HOME"' EXIT

lscpu | grep 'Model name' | sed 's/  */ /g'
echo "cores: $(nproc), memory: $(free -g | awk '/Mem:/ {print $2}') GiB, load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
big=$parent/vorlan-par2-bench
small=$parent/vorlan-par2-small
solve=$parent/vorlan-par2-solve
rm -rf "$big" "$small" "$solve"
"$generate" generate "$big" 20240601
"$generate" generate "$small" 20240602 5000 102400
"$generate" generate "$solve" 20240604 100 1000000
echo "data sets: $(du -cb "$big"/data*.bin | tail -1 | cut -f1) bytes in 20 files; 5000 files of 102400 bytes; $runs runs"

# The repair job: two files gone, 16 bytes overwritten in 5 blocks of each
# of 10 others (5 MB apart, blocks are about 260 KB).
missing=(data04.bin data13.bin)
damaged=(data00.bin data02.bin data05.bin data07.bin data09.bin data11.bin data14.bin data16.bin data18.bin data19.bin)
spoil() {
    for f in "${missing[@]}"; do rm "$f"; done
    for f in "${damaged[@]}"; do
        for ((k = 0; k < 5; ++k)); do
            printf 'damaged by bench' | dd of="$f" bs=1 seek=$((k * 5000000 + 1000)) conv=notrunc status=none
        done
    done
}
verify() {  # every file must equal the original again
    for f in "${missing[@]}" "${damaged[@]}"; do
        cmp -s "$f" "orig/$f" || { echo "$1 rebuilt $f wrongly" >&2; exit 1; }
    done
    rm -f ./*.bin.1
}

cd "$big"
data=(data*.bin)
mkdir orig && cp "${missing[@]}" "${damaged[@]}" orig/
"$cli" create -q -r 20 -a set "${data[@]}"
cat "${data[@]}" set*.par2 > /dev/null
for ((i = 0; i < runs; i++)); do
    bench_measure md5sum md5sum "${data[@]}"
    for r in 10 30; do
        bench_measure "create$r" "$cli" create -q -r "$r" -a ours "${data[@]}"
        rm -f ours*.par2
        bench_measure "turbo_c$r" "$turbo" c -q -q -r"$r" theirs.par2 "${data[@]}"
        rm -f theirs*.par2
    done
    bench_measure verify "$cli" check -q set.par2
    bench_measure turbo_v "$turbo" v -q -q set.par2
    bench_measure par2_v par2 v -q -q set.par2
    spoil; bench_measure repair "$cli" repair -q -y set.par2; verify ours
    spoil; bench_measure turbo_r "$turbo" r -q -q set.par2; verify par2-turbo
done
if [[ ${VORLAN_BENCH_PAR2_SLOW:-0} == 1 ]]; then
    bench_measure par2_c10 par2 c -q -q -r10 theirs.par2 "${data[@]}"
    rm -f theirs*.par2
    spoil; bench_measure par2_r par2 r -q -q set.par2; verify par2
fi

cd "$small"
data=(data*.bin)
# One block per file, as par2-turbo chooses here by itself.
"$cli" create -q -r 10 -b 5000 -a set "${data[@]}"
cat "${data[@]}" > /dev/null
for ((i = 0; i < runs; i++)); do
    bench_measure small_md5sum md5sum "${data[@]}"
    bench_measure small_create "$cli" create -q -r 10 -b 5000 -a ours "${data[@]}"
    rm -f ours*.par2
    bench_measure small_turbo_c "$turbo" c -q -q -r10 theirs.par2 "${data[@]}"
    rm -f theirs*.par2
    bench_measure small_verify "$cli" check -q set.par2
    bench_measure small_turbo_v "$turbo" v -q -q set.par2
done

cd "$solve"
data=(data*.bin)
# 20000 blocks of 5000 bytes, 2000 recovery blocks, made by the peer.
"$turbo" c -q -q -b20000 -r10 set.par2 "${data[@]}" >/dev/null
gone=(data00.bin data01.bin data02.bin data03.bin data04.bin data05.bin data06.bin data07.bin)
hurt=(data50.bin data51.bin data52.bin data53.bin data54.bin data55.bin data56.bin data57.bin data58.bin data59.bin)
mkdir orig && cp "${gone[@]}" "${hurt[@]}" orig/
spoil_solve() {  # 1600 blocks gone, 100 damaged: 1700 missing
    rm "${gone[@]}"
    for f in "${hurt[@]}"; do
        for ((k = 0; k < 10; ++k)); do
            printf 'damaged by bench' | dd of="$f" bs=1 seek=$((k * 95000 + 1000)) conv=notrunc status=none
        done
    done
}
verify_solve() {
    for f in "${gone[@]}" "${hurt[@]}"; do
        cmp -s "$f" "orig/$f" || { echo "$1 rebuilt $f wrongly" >&2; exit 1; }
    done
    rm -f ./*.bin.1
}
cat "${data[@]}" set*.par2 > /dev/null
for ((i = 0; i < runs; i++)); do
    spoil_solve; bench_measure solve_repair "$cli" repair -q -y set.par2; verify_solve ours
    spoil_solve; bench_measure solve_turbo_r "$turbo" r -q -q set.par2; verify_solve par2-turbo
done
cd / && rm -rf "$solve"

if [[ -n ${VORLAN_BENCH_ONE_FILE:-} ]]; then
    one=$parent/vorlan-par2-one
    rm -rf "$one"
    "$generate" generate "$one" 20240603 1 "$VORLAN_BENCH_ONE_FILE"
    cd "$one"
    cat data00.bin > /dev/null
    for ((i = 0; i < runs; i++)); do
        for r in 10 30; do
            bench_measure "one_create$r" "$cli" create -q -r "$r" -a ours data00.bin
            rm -f ours*.par2
            bench_measure "one_turbo_c$r" "$turbo" c -q -q -r"$r" theirs.par2 data00.bin
            rm -f theirs*.par2
        done
    done
    cd / && rm -rf "$one"
fi

echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
bench_report \
    "create 10 % / par2-turbo|create10|turbo_c10|<= 1.0" \
    "create 30 % / par2-turbo|create30|turbo_c30|<= 1.0" \
    "create 10 % / md5sum|create10|md5sum|" \
    "par2 create 10 % / md5sum|par2_c10|md5sum|" \
    "verify / par2-turbo|verify|turbo_v|<= 1.0" \
    "verify / md5sum|verify|md5sum|<= 0.5" \
    "par2-turbo verify / md5sum|turbo_v|md5sum|" \
    "par2 verify / md5sum|par2_v|md5sum|" \
    "repair / par2-turbo|repair|turbo_r|<= 1.0" \
    "repair / par2 r|repair|par2_r|" \
    "5000 files: create / par2-turbo|small_create|small_turbo_c|<= 1.0" \
    "5000 files: verify / par2-turbo|small_verify|small_turbo_v|<= 1.0" \
    "5000 files: verify / md5sum|small_verify|small_md5sum|" \
    "solve 1700 of 20000 / par2-turbo|solve_repair|solve_turbo_r|<= 1.0" \
    "one file: create 10 % / par2-turbo|one_create10|one_turbo_c10|<= 1.0" \
    "one file: create 30 % / par2-turbo|one_create30|one_turbo_c30|<= 1.0"
