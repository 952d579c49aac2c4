#!/usr/bin/env bash
# Runs two builds of the span benchmark in turn, round after round, so that the load of a shared
# machine falls on both alike, and prints for every benchmark the median time of each and its
# ratio to the memset of the same bytes that precedes it in the list.
#
#   tools/span-bench-compare.sh BEFORE AFTER [ROUNDS] [FILTER]
#
# BEFORE and AFTER are KvSpanBench programs (for instance one built from an earlier commit and
# build-rel/bin/KvSpanBench); ROUNDS defaults to 5, FILTER to every benchmark.
set -euo pipefail
before=$1 after=$2 rounds=${3:-5} filter=${4:-.}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for r in $(seq "$rounds"); do
  for side in before after; do
    prog=$before
    [ "$side" = after ] && prog=$after
    "$prog" --benchmark_min_time=0.2 --benchmark_filter="$filter" --benchmark_format=csv 2>/dev/null |
      grep '^"' >"$work/$side.$r.csv"
  done
done
python3 - "$work" "$rounds" <<'EOF'
import csv, statistics, sys, glob
work, rounds = sys.argv[1], int(sys.argv[2])
def medians(side):
    times = {}
    order = []
    for r in range(1, rounds + 1):
        for row in csv.reader(open(f"{work}/{side}.{r}.csv")):
            name, t = row[0], float(row[2])
            if name not in times:
                times[name] = []
                order.append(name)
            times[name].append(t)
    return order, {n: statistics.median(v) for n, v in times.items()}
_, before = medians("before")
order, after = medians("after")
print(f"{'benchmark':44} {'before ns':>11} {'x memset':>9} {'after ns':>11} {'x memset':>9} {'speed-up':>8}")
reference = {}
for name in order:
    b, a = before.get(name), after[name]
    if name.startswith("MemsetRows"):
        reference = {"before": b or a, "after": a}
    ra = a / reference["after"] if reference else 0
    if b is None:  # a benchmark the earlier build does not have
        print(f"{name:44} {'-':>11} {'-':>9} {a:11.0f} {ra:9.1f} {'-':>8}")
        continue
    rb = b / reference["before"] if reference else 0
    print(f"{name:44} {b:11.0f} {rb:9.1f} {a:11.0f} {ra:9.1f} {b / a:8.2f}")
EOF
