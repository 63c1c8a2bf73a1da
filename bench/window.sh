#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window against vorlan-cli on a PAR 2.0 set of 5000 files in 50
# folders (seeded, 2,000 to 5,000 bytes each, 5 % recovery in 8 files):
# load, check (3 files damaged) and repair, each in a process of its own,
# interleaved. The window runs on the offscreen platform through
# bench/window_timing.cpp, its start-up included as the CLI's is; the
# window_*_op rows are the operation alone, timed inside the window's
# process (no toolkit start-up), against the CLI's whole process.
#   bench/window.sh [runs]        (default 3)
# Environment: VORLAN_BENCH_BUILD (build dir with the window, default
# build/dev), VORLAN_BENCH_DIR (the set's parent, default $TMPDIR or /tmp).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
build=${VORLAN_BENCH_BUILD:-build/dev}
parent=${VORLAN_BENCH_DIR:-${TMPDIR:-/tmp}}
cmake --build "$build" --target vorlan-cli window_timing >/dev/null
cli=$(realpath "$build/vorlan-cli")
window=$(realpath "$build/bench/window_timing")
export XDG_CONFIG_HOME=$(mktemp -d) QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$XDG_CONFIG_HOME
source bench/timing.sh
bench_results=$(mktemp)
set_dir="$parent/vorlan-window-bench"
trap 'rm -rf "$bench_results" "$XDG_CONFIG_HOME" "$set_dir"' EXIT

rm -rf "$set_dir" && mkdir -p "$set_dir/clean"
(cd "$set_dir/clean" && python3 - <<'PY'
import os, random
random.seed(7)
for d in range(50):
    os.makedirs(f"photos/album{d:02d}", exist_ok=True)
    for f in range(100):
        with open(f"photos/album{d:02d}/img{f:03d}.jpg", "wb") as out:
            out.write(random.randbytes(2000 + (d * 100 + f) % 3000))
PY
"$cli" create --par2 -q -s 1024 -r 5 -n 8 -B . -o . -a photos $(find photos -type f | sort))
par=photos.par2
[ -f "$set_dir/clean/$par" ] || mv "$set_dir"/clean/photos/album00/*.par2 "$set_dir/clean/"

# The window's own time for the operation, beside the whole process.
window_op() {
    local tool=$1 seconds
    shift
    seconds=$("$window" "$@" 2>/dev/null | awk '/^operation seconds/ { print $3 }')
    echo "$tool ${seconds:-0} 0 0" >> "$bench_results"
}

# A fresh damaged copy for every run that may repair it.
damaged() {
    rm -rf "$set_dir/work" && cp -a "$set_dir/clean" "$set_dir/work"
    printf x | dd of="$set_dir/work/photos/album10/img005.jpg" bs=1 seek=100 conv=notrunc 2>/dev/null
    rm "$set_dir/work/photos/album33/img050.jpg"
    printf y | dd of="$set_dir/work/photos/album47/img099.jpg" bs=1 seek=10 conv=notrunc 2>/dev/null
}

for _ in $(seq "$runs"); do
    damaged
    bench_measure cli_load "$cli" info "$set_dir/work/$par"
    bench_measure window_load "$window" load "$set_dir/work/$par"
    window_op window_load_op load "$set_dir/work/$par"
    bench_measure cli_check "$cli" check "$set_dir/work/$par"
    bench_measure window_check "$window" check "$set_dir/work/$par"
    window_op window_check_op check "$set_dir/work/$par"
    damaged
    bench_measure cli_repair "$cli" repair "$set_dir/work/$par"
    damaged
    bench_measure window_repair "$window" repair "$set_dir/work/$par"
    damaged
    window_op window_repair_op repair "$set_dir/work/$par"
done
bench_report "window / cli, load|window_load|cli_load|<= 1.2" \
             "window / cli, check|window_check|cli_check|<= 1.2" \
             "window / cli, repair|window_repair|cli_repair|<= 1.2" \
             "window op / cli, load|window_load_op|cli_load|<= 1.2" \
             "window op / cli, check|window_check_op|cli_check|<= 1.2" \
             "window op / cli, repair|window_repair_op|cli_repair|<= 1.2"
