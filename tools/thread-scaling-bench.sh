#!/usr/bin/env bash
# Wall and processor time of whole host runs at several thread counts, drawing the headline
# "Lumvero" over a 10000 x 7500 picture, with the best of the rounds shown, and the speed-up of
# each count against one thread. Every output is compared with cmp against the one at one thread
# (and against BEFORE's), so that a count that changes a byte is named. The load average is shown
# before and after, as wall times on a busy machine say little.
#
#   tools/thread-scaling-bench.sh [ROUNDS] [BEFORE] [EFFECT...]   (default 3; needs build/)
#
# BEFORE, a lumvero program of an earlier build (its plug-in beside it), runs at one thread for
# the comparison of bytes. KV_BENCH_THREADS lists the counts (default "1 2 4 8").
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

# Wall, user and sys seconds of one run, its output in $work/out-$3.bmp.
run() {
  /usr/bin/time -f '%e %U %S' -o "$work/time" "$1" --text Lumvero --effect "$2" --threads "$3" "$work/in.bmp" \
    "$work/out-$3.bmp" >/dev/null 2>&1 || { echo "bench: failed: $1 $2 --threads $3" >&2; return 1; }
  cat "$work/time"
}
best() { sort -n -k1,1 | head -1; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-12s %7s %8s %8s %8s %8s  %s\n' effect threads wall_s user_s sys_s speedup bytes
for e in "${effects[@]}"; do
  one=""
  if [ -n "$before" ]; then
    "$before" --text Lumvero --effect "$e" --threads 1 "$work/in.bmp" "$work/out-before.bmp" >/dev/null 2>&1
  fi
  for t in "${counts[@]}"; do
    : >"$work/rounds"
    for _ in $(seq "$rounds"); do run "$host" "$e" "$t" >>"$work/rounds"; done
    read -r wall user sys < <(best <"$work/rounds")
    [ -n "$one" ] || one=$wall
    same=same
    cmp -s "$work/out-$t.bmp" "$work/out-${counts[0]}.bmp" || same="DIFFERS from ${counts[0]} thread(s)"
    if [ -n "$before" ] && ! cmp -s "$work/out-$t.bmp" "$work/out-before.bmp"; then same="$same, DIFFERS from BEFORE"; fi
    printf '%-12s %7s %8s %8s %8s %8.2f  %s\n' "$e" "$t" "$wall" "$user" "$sys" "$(echo "$one / $wall" | bc -l)" "$same"
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
