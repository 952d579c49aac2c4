#!/usr/bin/env bash
# Times whole host runs with the made hostile fonts (bench/make_hostile_fonts.py: letters that are
# a star of 3000 points, of 8000 conic points, and a contour that winds 300 times), each run's
# processor time, wall time and peak resident memory, one line a run:
#
#   effects   "AgW" on 500 x 500 at --threads 1, the first effect of each of the 14 categories
#             and Steel, Neon Text and Echo
#   large     "AgW" on 10000 x 7500 and 30000 x 3000 in Plain Text and Steel
#
#   tools/hostile-font-bench.sh [effects|large|all] [LUMVERO] [TIMEOUT]
#
# LUMVERO (default build/bin/lumvero, its plug-in and KvSampleImage beside it) lets an earlier
# build be measured;
# a run past TIMEOUT seconds (default 120) is stopped and shown as "past".
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-all}
host=${2:-build/bin/lumvero}
limit=${3:-120}
[ -x "$host" ] || { echo "hostile-font-bench: build first ($host is missing)" >&2; exit 1; }

. tools/bench-common.sh

# The fonts where fontconfig finds a user's own fonts, in a home of the bench's.
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" KV_FONT_NAME_CACHE="$work/font-names"
python3 bench/make_hostile_fonts.py "$XDG_DATA_HOME/fonts"
fc-cache "$XDG_DATA_HOME/fonts" >/dev/null 2>&1 || true

run() {  # font effect width height
  local font=$1 effect=$2 w=$3 h=$4
  local in="$work/in-${w}x$h.png"
  [ -f "$in" ] || "$(dirname "$host")/KvSampleImage" "$in" "$w" "$h" >/dev/null
  local status=0
  /usr/bin/time -f '%U %S %e %M' -o "$work/time" timeout "$limit" "$host" --threads 1 --text AgW \
    --font "$font" --effect "$effect" "$in" "$work/out.png" >/dev/null 2>"$work/err" || status=$?
  read -r user sys wall kb <"$work/time" || true
  if [ "$status" -eq 124 ]; then
    printf '%-11s %-38s %6s x %-5s past %ss\n' "$font" "$effect" "$w" "$h" "$limit"
  elif [ "$status" -ne 0 ]; then
    printf '%-11s %-38s %6s x %-5s failed (%s): %s\n' "$font" "$effect" "$w" "$h" "$status" "$(head -c 200 "$work/err")"
  else
    printf '%-11s %-38s %6s x %-5s %6.2f s cpu %6.2f s wall %6d MB\n' "$font" "$effect" "$w" "$h" \
      "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" "$wall" $((kb / 1024))
  fi
}

fonts=("Kv Star" "Kv Conic" "Kv Winding")
if [ "$which" = effects ] || [ "$which" = all ]; then
  # The first effect of each category, in catalogue order, then the three named ones.
  mapfile -t effects < <("$host" --list-effects | awk -F'\t' '!seen[$1]++ { print $2 }')
  effects+=("Steel" "Neon Text" "Echo")
  for font in "${fonts[@]}"; do
    for effect in "${effects[@]}"; do
      run "$font" "$effect" 500 500
    done
  done
fi
if [ "$which" = large ] || [ "$which" = all ]; then
  for size in "10000 7500" "30000 3000"; do
    for font in "${fonts[@]}"; do
      for effect in "Plain Text" "Steel"; do
        # shellcheck disable=SC2086
        run "$font" "$effect" $size
      done
    done
  done
fi
