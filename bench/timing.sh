# SPDX-License-Identifier: MIT
# Timing helpers shared by the end-to-end benchmarks (sourced, not run):
#   bench_measure TOOL COMMAND...   runs COMMAND under /usr/bin/time -v and
#                                   appends "TOOL seconds peak-KiB cpu-seconds"
#                                   to $bench_results
#   bench_report [LABEL|A|B|GOAL]...
#                                   per tool the median wall time, the spread
#                                   (min-max), the median CPU time (user +
#                                   system) and the largest peak RSS, then each
#                                   ratio of medians A / B with its goal
# The caller sets bench_results to a file of its own.

bench_measure() {
    local tool=$1 log
    shift
    log=$(mktemp)
    /usr/bin/time -v -o "$log" "$@" > /dev/null 2>&1 || true
    awk -v t="$tool" -F': ' '
        /Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i] }
        /User time/ { u = $2 } /System time/ { y = $2 } /Maximum resident/ { m = $2 }
        END { print t, s, m, u + y }' "$log" >> "$bench_results"
    rm -f "$log"
}

bench_report() {
    python3 - "$bench_results" "$@" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    tool, wall, rss, cpu = line.split()
    rows.setdefault(tool, []).append((float(wall), int(rss), float(cpu)))
med = {t: statistics.median(w for w, _, _ in r) for t, r in rows.items()}
print(f"{'tool':<16} {'median s':>9} {'spread s':>12} {'cpu s':>7} {'peak RSS KiB':>13}")
for t, r in rows.items():
    walls = [w for w, _, _ in r]
    print(f"{t:<16} {med[t]:>9.2f} {min(walls):>5.2f}-{max(walls):<6.2f} "
          f"{statistics.median(c for _, _, c in r):>7.2f} {max(m for _, m, _ in r):>13,}")
print()
for spec in sys.argv[2:]:
    name, a, b, goal = spec.split("|")
    if a in med and b in med and med[b] > 0:
        print(f"{name:<34} {med[a] / med[b]:5.2f}   (goal {goal})")
PY
}
