#!/usr/bin/env bash
# The peak resident memory and the processor time (user + sys) of whole host runs drawing the
# headline "Lumvero" over a 4000 x 3000 picture in the heaviest effects, each peak also as a
# multiple of the raw 24-bit image (36,000,000 bytes). The medians of the rounds are shown.
#
#   tools/effect-memory-bench.sh [ROUNDS] [BEFORE] [EFFECT...]   (default 3; needs build/)
#
# BEFORE, a lumvero program of an earlier build (its plug-in beside it), runs in the same rounds
# as two more columns, so that a change is measured side by side. KV_THREADS or --threads is
# not set: the run uses every processor, as a user's run does.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
before=${2:-}
shift $(( $# < 2 ? $# : 2 ))
effects=("$@")
[ ${#effects[@]} -gt 0 ] || effects=(Echo "Scribble Sketch 3" Shivers "Ransom Normalised" "Scribble Sketch 1" \
  Rainbow Tobrel HardChrome "Neon Text" Furry1 "Plain Text")
host=build/bin/lumvero
[ -x "$host" ] || { echo "effect-memory-bench: build first ($host is missing)" >&2; exit 1; }

. tools/bench-common.sh

"$magick" -size 4000x3000 gradient:red-blue BMP3:"$work/in.bmp"
raw=36000000

# Processor seconds and peak resident kilobytes of one run.
run() {
  /usr/bin/time -f '%U %S %M' -o "$work/time" "$1" --text Lumvero --effect "$2" "$work/in.bmp" "$work/out.bmp" \
    >/dev/null 2>&1 || { echo "bench: failed: $1 $2" >&2; return 1; }
  awk '{ printf "%.2f %d\n", $1 + $2, $3 }' "$work/time"
}

printf '%-20s %8s %9s %6s' effect cpu_s peak_MiB x_raw
[ -n "$before" ] && printf ' %9s %10s %6s' before_s before_MiB x_raw
printf '\n'
for e in "${effects[@]}"; do
  : >"$work/ours" && : >"$work/before"
  for _ in $(seq "$rounds"); do
    [ -n "$before" ] && run "$before" "$e" >>"$work/before"
    run "$host" "$e" >>"$work/ours"
  done
  cpu=$(awk '{ print $1 }' "$work/ours" | median)
  kb=$(awk '{ print $2 }' "$work/ours" | median)
  printf '%-20s %8s %9.0f %6.2f' "$e" "$cpu" "$(echo "$kb / 1024" | bc -l)" "$(echo "$kb * 1024 / $raw" | bc -l)"
  if [ -n "$before" ]; then
    bcpu=$(awk '{ print $1 }' "$work/before" | median)
    bkb=$(awk '{ print $2 }' "$work/before" | median)
    printf ' %9s %10.0f %6.2f' "$bcpu" "$(echo "$bkb / 1024" | bc -l)" "$(echo "$bkb * 1024 / $raw" | bc -l)"
  fi
  printf '\n'
done
