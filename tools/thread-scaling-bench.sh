#!/usr/bin/env bash
# Wall and processor time of whole host runs at several thread counts, drawing the headline
# "Lumvero" over a 10000 x 7500 picture, with the best of the rounds shown, and the speed-up of
# each count against one thread. Every output is compared with cmp against the one at one thread
# (and against BEFORE's), so that a count that changes a byte is named. The load average is shown
# before and after, as wall times on a busy machine say little.
#
#   tools/thread-scaling-bench.sh [ROUNDS] [BEFORE] [EFFECT...]   (default 3; needs build/)
#
# BEFORE, a lumvero program of an earlier build (its plug-in beside it), runs in the same rounds
# at every count, as three more columns, and its output at the first count is the one every
# output is compared with. KV_BENCH_THREADS lists the counts (default "1 2 4 8").
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
before=${2:-}
shift $(( $# < 2 ? $# : 2 ))
effects=("$@")
[ ${#effects[@]} -gt 0 ] || effects=(Echo "Neon Text" Rainbow "Plain Text")
read -r -a counts <<<"${KV_BENCH_THREADS:-1 2 4 8}"
host=build/bin/lumvero
[ -x "$host" ] || { echo "thread-scaling-bench: build first ($host is missing)" >&2; exit 1; }

. tools/bench-common.sh
export MAGICK_AREA_LIMIT=100MP

"$magick" -size 10000x7500 gradient:red-blue BMP3:"$work/in.bmp"

# Wall, user and sys seconds of one run, its output in $work/$4-$3.bmp.
run() {
  /usr/bin/time -f '%e %U %S' -o "$work/time" "$1" --text Lumvero --effect "$2" --threads "$3" "$work/in.bmp" \
    "$work/$4-$3.bmp" >/dev/null 2>&1 || { echo "bench: failed: $1 $2 --threads $3" >&2; return 1; }
  cat "$work/time"
}
best() { sort -n -k1,1 | head -1; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-12s %7s %8s %8s %8s %8s' effect threads wall_s user_s sys_s speedup
[ -n "$before" ] && printf ' %9s %9s %9s' before_w before_u before_s
printf '  %s\n' bytes
for e in "${effects[@]}"; do
  one=""
  for t in "${counts[@]}"; do
    : >"$work/rounds" && : >"$work/before"
    for _ in $(seq "$rounds"); do
      [ -n "$before" ] && run "$before" "$e" "$t" before >>"$work/before"
      run "$host" "$e" "$t" out >>"$work/rounds"
    done
    read -r wall user sys < <(best <"$work/rounds")
    [ -n "$one" ] || one=$wall
    reference="$work/out-${counts[0]}.bmp"
    [ -n "$before" ] && reference="$work/before-${counts[0]}.bmp"
    same=same
    cmp -s "$work/out-$t.bmp" "$reference" || same=DIFFERS
    printf '%-12s %7s %8s %8s %8s %8.2f' "$e" "$t" "$wall" "$user" "$sys" "$(echo "$one / $wall" | bc -l)"
    [ -n "$before" ] && printf ' %9s %9s %9s' $(best <"$work/before")
    printf '  %s\n' "$same"
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
