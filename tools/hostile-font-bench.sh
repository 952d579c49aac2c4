#!/usr/bin/env bash
# Times whole host runs with the made hostile fonts (bench/make_hostile_fonts.py: letters that are
# a star of 3000 points, of 8000 conic points, a contour that winds 300 times, 8000 off-curve
# points at random places, a comb of 4000 thin teeth, a star of 400 points drawn 80 times one
# unit apart, 32,000 points of rings inside one another, and 2048 off-curve points in a small
# box, all of them past the bounds of an outline the font engine draws (KvLib2/KvText/
# KvOutlineBounds.h), and outlines just under those bounds: 201 off-curve points across the
# letter, some 370 in a small box, a circle of 44 points drawn 34 times one unit apart, and rings
# of some 10,000 points), each run's processor time (user + system), wall time and peak resident
# memory, one line a run; a run whose letters are all refused shows "refused":
#
#   effects   "AgW" on 500 x 500, at --threads 1 and at the default threads: one effect of each of
#             the 14 categories (a stroking one where the category has it), then Steel, Neon Text,
#             NeonFilled and Echo
#   large     "AgW" on 10000 x 7500 and 30000 x 3000 in Plain Text, Steel, Neon Text, NeonFilled
#             and a stroking effect of each Blend family, at --threads 1
#
#   tools/hostile-font-bench.sh [effects|large|all] [LUMVERO] [TIMEOUT]
#
# LUMVERO (default build/bin/lumvero, its plug-in and KvSampleImage beside it) lets an earlier
# build be measured; a run past TIMEOUT seconds (default 120) is stopped and shown as "past".
# KV_BENCH_FONTS (families, comma-separated) and KV_BENCH_EFFECTS (likewise) narrow the runs.
#
# What the runs give (peak MB and processor s, user + system, at --threads 1 unless said; a
# machine shared with other builds, load 7-9 on 8 cores, so that processor times vary by a third
# either way):
#
# The eight fonts past the bounds are refused: the six first for their length, Kv Rings for its
# points and Kv Dense for its crossings. Every letter refused, the run fails at its check of the
# look, before the picture is read (6 MB, 0.02 s at every size).
#
# The letters just under the bounds are drawn:
#
#                      500 x 500, all effects   10000 x 7500              30000 x 3000
#   Kv Bound Scatter   18 MB 0.5 s              3.9-5.6 s, 297-331 MB     4.8-6.2 s, 348-369 MB
#   Kv Bound Dense     19 MB 1.6 s (Echo;       3.3-5.7 s, 237-277 MB     4.0-9.3 s, 310-379 MB
#                      others under 0.3 s)
#   Kv Bound Stack     20 MB 0.3 s              3.5-5.1 s, 273-334 MB     3.8-5.8 s, 318-365 MB
#   Kv Bound Rings     20-78 MB, at most 1.4 s  see below                 see below
#   (at 500 x 500 the default threads alike)
#
#   Kv Bound Rings                10000 x 7500    30000 x 3000
#   Plain Text                    4.7 s 253 MB    4.3 s 366 MB
#   Steel                         7.1 s 378 MB    6.7 s 516 MB
#   Neon Text                    15.0 s 479 MB   11.5 s 603 MB
#   NeonFilled                   12.6 s 480 MB   10.7 s 605 MB
#   FinePrintBlendFlatOutline     6.9 s 377 MB    6.9 s 510 MB
#   FinePrintBlendOutline         7.4 s 426 MB   10.8 s 574 MB
#   FinePrintBlendFlatOutlineDuo  5.4 s 379 MB   10.7 s 512 MB
#   FinePrintBlendOutlineDuo      8.8 s 427 MB   14.6 s 600 MB
#
# Real fonts beside them, in Neon Text on 10000 x 7500: Zainer's "SUMMER SALE" 10.3 s 402 MB
# (DejaVu Sans's 4.8 s 257 MB), Zainer's "BET" (14,700 points) 9.2 s 371 MB. The letters of real
# fonts of thousands of points (Zainer's initials, EB Garamond's, the kanji of
# Oradano-mincho-GSRR) are drawn: the bounds weigh a letter by what it costs
# (KvLib2/KvText/KvOutlineBounds.h: its length, and its points and self-crossings together), not
# by its points alone.
#
# Each point of a letter costs in the wide strokes of the Neon effects whether the letter is real
# or hostile: the rings of the most points a letter may have go past twice the picture's bytes
# on 30000 x 3000 (some 600 MB), as three letters of a real font of as many points would.
# What would bring that down is in the stroke, not the bound: its pieces handed to the edge list
# as they are made.
#
# Where the memory goes. A contour's arrays take their first size as asked, and the scan
# converter's edge records and area edges their exact room; a build of more than 65,536 lines
# counts its curves' chords before it makes a record. A drawing by area holds its edge records
# (64 bytes an edge, where an area edge takes 20) beside its area edges in its first band only;
# kept for the later bands (a list of the drawings kept), it holds its area edges alone, from its
# first band to its last (up to 256 MB for all drawings), so that the later bands do not build
# and collect them again.
# The records' pages are given back and taken again by each large drawing, which costs page
# faults: Kv Bound Rings in Neon Text on 10000 x 7500 takes 57.40 G instructions (callgrind) and
# some 207,500 page faults, 6.0-7.7 s user and 1.3-1.8 s system at load 7; DejaVu Sans "AgW" in
# Neon Text on 10000 x 7500, 44.33 G instructions and some 19,800 page faults. What the host
# holds beside the picture is small: DejaVu Sans in NeonFilled on 30000 x 3000 peaks at 313 MB,
# the picture's 258 MB (heap), the picture's blocks the text changes kept as they were (25 MB),
# the plug-in's rows asked for and written (11 MB) and the band's surfaces (some 7 MB).
#
# Where the time goes. At 30000 x 3000 the letters are three times as large as at 10000 x 7500,
# and the wide strokes of many points crossing in a small box are drawn by area, nearly all their
# work the rows that their edges cross whole: those rows are shared out four a step (two with
# SSE2), without a branch where an edge stays within two pixels of a row. DejaVu Sans in
# NeonFilled at 30000 x 3000 takes 48.0 G instructions, most of them reading and writing the
# picture's PNG.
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

run() {  # font effect width height [threads]
  local font=$1 effect=$2 w=$3 h=$4 threads=${5:-1}
  local in="$work/in-${w}x$h.png"
  [ -f "$in" ] || "$(dirname "$host")/KvSampleImage" "$in" "$w" "$h" >/dev/null
  local status=0 args=(--threads "$threads")
  [ "$threads" = default ] && args=()
  /usr/bin/time -f '%U %S %e %M' -o "$work/time" timeout "$limit" "$host" "${args[@]}" --text AgW \
    --font "$font" --effect "$effect" "$in" "$work/out.png" >/dev/null 2>"$work/err" || status=$?
  read -r user sys wall kb < <(tail -n 1 "$work/time") || true  # after "Command exited with ..."
  if [ "$status" -eq 124 ]; then
    printf '%-11s %-36s %6s x %-5s t%-7s past %ss\n' "$font" "$effect" "$w" "$h" "$threads" "$limit"
  elif [ "$status" -eq 1 ] && grep -q "refuses every one" "$work/err"; then
    printf '%-11s %-36s %6s x %-5s t%-7s refused (%.2f s cpu, %d MB)\n' "$font" "$effect" "$w" "$h" "$threads" \
      "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" $((kb / 1024))
  elif [ "$status" -ne 0 ]; then
    printf '%-11s %-36s %6s x %-5s t%-7s failed (%s): %s\n' "$font" "$effect" "$w" "$h" "$threads" "$status" \
      "$(head -c 200 "$work/err")"
  else
    printf '%-11s %-36s %6s x %-5s t%-7s %6.2f s cpu %6.2f s wall %6d MB\n' "$font" "$effect" "$w" "$h" "$threads" \
      "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" "$wall" $((kb / 1024))
  fi
  rm -f "$work/out.png"
}

fonts=("Kv Star" "Kv Conic" "Kv Winding" "Kv Scatter" "Kv Comb" "Kv Stack" "Kv Rings" "Kv Dense" "Kv Bound Scatter"
  "Kv Bound Dense" "Kv Bound Stack" "Kv Bound Rings")
[ -n "${KV_BENCH_FONTS:-}" ] && IFS=, read -r -a fonts <<<"$KV_BENCH_FONTS"
pick() {  # the effects of KV_BENCH_EFFECTS that are among the arguments, or all of them
  local e
  for e in "$@"; do
    if [ -z "${KV_BENCH_EFFECTS:-}" ] || [[ ",$KV_BENCH_EFFECTS," == *",$e,"* ]]; then echo "$e"; fi
  done
}
if [ "$which" = effects ] || [ "$which" = all ]; then
  # The stroking effect of a category where it has one, else its first in catalogue order, then
  # the named ones.
  stroking=("BricksLGTextureFlatOutlineStretch" "Outline Text" "BricksLGTextureBevel")
  mapfile -t effects < <("$host" --list-effects | awk -F'\t' '
    BEGIN { s["Lined"] = "BricksLGTextureFlatOutlineStretch"; s["Outline"] = "Outline Text"; s["Bevel"] = "BricksLGTextureBevel" }
    { if (!($1 in first)) { first[$1] = $2; order[++n] = $1 } if ($1 in s && $2 == s[$1]) has[$1] = 1 }
    END { for (i = 1; i <= n; ++i) print (order[i] in has) ? s[order[i]] : first[order[i]] }')
  effects+=("Steel" "Neon Text" "NeonFilled" "Echo")
  mapfile -t effects < <(pick "${effects[@]}")
  for font in "${fonts[@]}"; do
    for threads in 1 default; do
      for effect in "${effects[@]}"; do
        run "$font" "$effect" 500 500 "$threads"
      done
    done
  done
fi
if [ "$which" = large ] || [ "$which" = all ]; then
  # A stroking effect of each Blend family (BlendLined, BlendOutline, BlendDuoLined, BlendDuoOutline).
  mapfile -t effects < <(pick "Plain Text" "Steel" "Neon Text" "NeonFilled" FinePrintBlendFlatOutline \
    FinePrintBlendOutline FinePrintBlendFlatOutlineDuo FinePrintBlendOutlineDuo)
  for size in "10000 7500" "30000 3000"; do
    for font in "${fonts[@]}"; do
      for effect in "${effects[@]}"; do
        # shellcheck disable=SC2086
        run "$font" "$effect" $size
      done
    done
  done
fi
