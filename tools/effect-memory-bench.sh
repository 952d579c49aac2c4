#!/usr/bin/env bash
# The peak resident memory and the processor time (user + sys) of whole host runs drawing the
# headline "Lumvero" over a 4000 x 3000 picture in the heaviest effects, each peak also as a
# multiple of the raw 24-bit image (36,000,000 bytes). The medians of the rounds are shown.
#
#   tools/effect-memory-bench.sh [ROUNDS] [BEFORE] [EFFECT...]   (default 3; needs build/)
#   tools/effect-memory-bench.sh --all [ROUNDS] [BEFORE]         (default 1)
#
# BEFORE, a lumvero program of an earlier build (its plug-in beside it), runs in the same rounds
# as two more columns, so that a change is measured side by side. KV_THREADS or --threads is
# not set: the run uses every processor, as a user's run does.
#
# --all measures every effect the host lists (390 runs a round, about ten minutes) and ends with
# those whose peak passes KV_MEM_LIMIT times the raw image (default 1.9), heaviest first. Each run
# is cut off after KV_MEM_RUN_SECONDS (default 300), so a run that hangs fails instead of the bench.
set -euo pipefail
cd "$(dirname "$0")/.."
all=""
[ "${1:-}" = --all ] && { all=1; shift; }
rounds=${1:-$([ -n "$all" ] && echo 1 || echo 3)}
before=${2:-}
shift $(( $# < 2 ? $# : 2 ))
effects=("$@")
host=build/bin/lumvero
[ -x "$host" ] || { echo "effect-memory-bench: build first ($host is missing)" >&2; exit 1; }
limit=${KV_MEM_LIMIT:-1.9}
if [ -n "$all" ]; then
  mapfile -t effects < <("$host" --list-effects | cut -f2)
elif [ ${#effects[@]} -eq 0 ]; then
  effects=(Echo "Scribble Sketch 3" Shivers "Ransom Normalised" "Scribble Sketch 1" \
    Rainbow Tobrel HardChrome "Neon Text" Furry1 "Plain Text")
fi

. tools/bench-common.sh

"$magick" -size 4000x3000 gradient:red-blue BMP3:"$work/in.bmp"

# Each program runs from a copy in the scratch folder: a module just linked can lie in the page
# cache in large folios, whose mapping adds megabytes to the peak that are the build's, not the
# program's; copies of both builds are measured alike.
copy() {
  local from to=$work/$2
  from=$(dirname "$1")
  mkdir -p "$to"
  cp "$1" "$from/Lumvero.8bf" "$from/Effects.txt" "$to/"
  [ -d "$from/Styles" ] && cp -r "$from/Styles" "$to/"
  echo "$to/$(basename "$1")"
}
host=$(copy "$host" program)
[ -n "$before" ] && before=$(copy "$before" program-before)
raw=36000000

# Processor seconds and peak resident kilobytes of one run.
run() {
  /usr/bin/time -f '%U %S %M' -o "$work/time" timeout "${KV_MEM_RUN_SECONDS:-300}" "$1" \
    --text Lumvero --effect "$2" "$work/in.bmp" "$work/out.bmp" \
    >/dev/null 2>&1 || { echo "bench: failed: $1 $2" >&2; return 1; }
  awk '{ printf "%.2f %d\n", $1 + $2, $3 }' "$work/time"
}
times_raw() { echo "$1 * 1024 / $raw" | bc -l; }

printf '%-24s %8s %9s %6s' effect cpu_s peak_MiB x_raw
[ -n "$before" ] && printf ' %9s %10s %6s' before_s before_MiB x_raw
printf '\n'
: >"$work/over"
for e in "${effects[@]}"; do
  : >"$work/ours" && : >"$work/before"
  for _ in $(seq "$rounds"); do
    [ -n "$before" ] && run "$before" "$e" >>"$work/before"
    run "$host" "$e" >>"$work/ours"
  done
  cpu=$(awk '{ print $1 }' "$work/ours" | median)
  kb=$(awk '{ print $2 }' "$work/ours" | median)
  x=$(times_raw "$kb")
  printf '%-24s %8s %9.0f %6.2f' "$e" "$cpu" "$(echo "$kb / 1024" | bc -l)" "$x"
  if [ -n "$before" ]; then
    bcpu=$(awk '{ print $1 }' "$work/before" | median)
    bkb=$(awk '{ print $2 }' "$work/before" | median)
    printf ' %9s %10.0f %6.2f' "$bcpu" "$(echo "$bkb / 1024" | bc -l)" "$(times_raw "$bkb")"
  fi
  printf '\n'
  [ "$(echo "$x > $limit" | bc -l)" = 1 ] && printf '%.2f %s\n' "$x" "$e" >>"$work/over"
done
if [ -n "$all" ]; then
  printf '\n%d of %d effects over %sx the raw image:\n' "$(wc -l <"$work/over")" "${#effects[@]}" "$limit"
  sort -rn "$work/over" | awk '{ x = $1; $1 = ""; printf "  %s %s\n", x, substr($0, 2) }'
fi
