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
# Figures, peak MB and processor s (user + system) at --threads 1, before and after a contour's
# arrays took their first size as asked, the converter's edge records and area edges their exact
# room, a drawing by area no runs for the sweep, and the bands of a drawing by area its edges once:
#
#   "AgW" 500 x 500                      before           after
#   Kv Scatter  Outline Text             313 MB 0.88 s    180 MB 0.52 s
#   Kv Scatter  Neon Text                419 MB 2.21 s    265 MB 2.07 s
#   Kv Scatter  NeonFilled               423 MB 2.11 s    270 MB 1.76 s
#   Kv Stack    Neon Text                305 MB 3.64 s    194 MB 3.30 s
#   Kv Comb     NeonFilled               158 MB 1.27 s    103 MB 0.96 s
#   Kv Conic    NeonFilled               100 MB 0.79 s     75 MB 1.10 s
#   Kv Star, Kv Winding: every effect under 100 MB and 3 s before and after
#
#   "AgW" 10000 x 7500                   before            after
#   Kv Scatter  Steel                    1495 MB 25.8 s    1018 MB 20.0 s
#   Kv Scatter  NeonFilled               1776 MB 81.6 s    1319 MB 74.2 s
#   Kv Scatter  FinePrintBlendOutlineDuo 1781 MB 55.5 s    1155 MB 33.1 s
#   Kv Stack    NeonFilled               1048 MB 71.6 s    1074 MB 65.9 s
#   Kv Stack    FinePrintBlendOutlineDuo 1032 MB 42.7 s     901 MB 32.2 s
#   Kv Comb     NeonFilled                662 MB 26.8 s     756 MB 18.8 s
#   Kv Conic    NeonFilled                505 MB 26.2 s     578 MB 16.2 s
#
# A drawing by area keeps its area edges from its first band to its last (up to 256 MB for all
# drawings), which costs memory where several layers' strokes are kept at once (Kv Comb, Kv Conic)
# and saves building and collecting them in every band.
#
# While the font engine refused a letter of more than 2048 points or running more than 96 ems,
# every letter of the six first fonts was refused: the run fails at its check of the look, before
# the picture is read (6 MB, 0.02 s at every size). The outlines then just under the bounds (Kv
# Bound Dense was what is now Kv Dense), peak MB and processor s at --threads 1 (the default
# threads alike at 500 x 500):
#
#                      500 x 500, all effects   10000 x 7500              30000 x 3000
#   Kv Bound Scatter   18 MB 0.5 s              6.4-7.4 s, 328-334 MB     6-8 s, 337-363 MB
#   Kv Bound Dense     58 MB 0.5 s              Neon 13.3 s 448 MB,       Neon 41-42 s 631 MB,
#                                               others 5-12 s             FinePrintBlendOutline(Duo)
#                                                                         21-33 s, others 6-15 s
#   Kv Bound Stack     20 MB 0.2 s              5-7.5 s, 240-304 MB       6-7 s, 283-337 MB
#   (a real font's "AgW" in NeonFilled: 6.0 s 296 MB on 10000 x 7500, 5.7 s 302 MB on 30000 x 3000)
#
# At 30000 x 3000 the letters are three times as large as at 10000 x 7500, and the wide strokes
# of 2048 points crossing in a small box (now Kv Dense) are drawn by area, nearly all their work
# the rows that their edges cross whole. Since those rows are shared out four a step (two with SSE2), without
# a branch where an edge stays within two pixels of a row, to the same bits, that letter took
# (processor s at --threads 1, the same machine and run, callgrind's instructions beside):
#
#                                      before                   after
#   30000 x 3000  Neon Text            20.7 s (248.4 G instr)   12.2 s (130.8 G instr)
#                 NeonFilled           20.9 s (250.2 G)         12.8 s (132.4 G)
#                 FinePrintBlendOutlineDuo 18.5 s (222.1 G)     11.0 s (111.4 G)
#                 FinePrintBlendOutline 11.2 s                  7.4 s
#                 Steel                 8.3 s                   6.3 s
#   10000 x 7500  Neon Text, NeonFilled 7.6 s                   5.2-5.3 s
#                 FinePrintBlendOutlineDuo 5.9 s                4.3 s
#   (DejaVu Sans in NeonFilled at 30000 x 3000: 48.0 G instructions before and after, most of them
#   reading and writing the picture's PNG; peak memory unchanged, at most 630 MB)
#
# Since the font engine refuses a letter by what it costs (KvLib2/KvText/KvOutlineBounds.h: its
# length, and its points and self-crossings together) rather than by 2048 points, the letters
# of real fonts of thousands of points are drawn (Zainer's initials, EB Garamond's, the kanji of
# Oradano-mincho-GSRR), the six first fonts are still refused for their length, Kv Rings for its
# points and Kv Dense (the earlier Kv Bound Dense) for its crossings. Peak MB and processor s at
# --threads 1 on a machine shared with other builds (before and after on the same day, so both
# run some 1.5 to 2 times the figures above):
#
#                      500 x 500, all effects   10000 x 7500              30000 x 3000
#   before
#   Kv Bound Dense     58 MB 0.9 s              Neon 12.5 s 415 MB,       Neon 24.8 s, NeonFilled
#   (now Kv Dense)                              NeonFilled 11.4 s 447 MB, 21.9 s 630 MB, others
#                                               others 3.7-7.6 s          6.6-19.3 s
#   Kv Bound Scatter   18 MB 0.5 s              5.7-6.9 s, 292-333 MB     6.7-8.7 s, 336-362 MB
#   Kv Bound Stack     20 MB 0.3 s              4.6-7.0 s, 239-303 MB     5.7-6.7 s, 316-327 MB
#   after
#   Kv Bound Dense     19 MB 1.6 s (Echo;       4.9-6.1 s, 263-277 MB     7.2-9.4 s, 362-379 MB
#                      others under 0.3 s)
#   Kv Bound Rings     82 MB 1.5 s              Neon 12.5 s 581 MB,       Neon 17.9 s 731 MB,
#                                               NeonFilled 9.8 s 583 MB,  NeonFilled 18.7 s 733 MB,
#                                               Steel 8.5 s 408 MB        Steel 14.8 s 594 MB
#   Kv Bound Scatter, Kv Bound Stack: the same letters, the same figures
#   (Zainer's "SUMMER SALE" in Neon Text on 10000 x 7500: 10.3 s 402 MB; DejaVu Sans 4.8 s 257 MB)
#
# Each point of a letter costs in the wide strokes of the Neon effects whether the letter is real
# or hostile (Zainer's "BET", 14,700 points, 9.2 s 371 MB in Neon Text on 10000 x 7500, rings of
# as many points 7.6 s 401 MB): the rings of the most points a letter may have go past 2.5 times
# the picture's bytes on 30000 x 3000 (731 MB), as three letters of a real font of as many points
# would. What would bring that down is in the stroke, not the bound: its pieces handed to the
# edge list as they are made.
#
# Most of what the rings held beside the picture was the scan converter's edge records, 64 bytes
# an edge where an area edge takes 20, not the stroke's points: the records took their room for
# the polygon's lines alone, so a stroke whose curves flatten into most of its edges grew them by
# doubling, for a while holding the old records beside their copies; the room a drawing by area
# gave back was only emptied (assigned {}, which keeps it) and stayed with the renderer to the end
# of the run; and each drawing kept for the later bands copied all those kept before it as their
# list grew. Since a build of more than 65,536 lines counts its curves' chords before it makes a
# record, the records and area edges of a drawing by area are given back, and the kept drawings
# are a list (the same pixels; the first band's drawing by area still holds its records and its
# area edges together, the drawings kept for the later bands their area edges), peak MB and
# processor s at --threads 1, before and after side by side on a machine shared with other
# builds (load 7-9 on 8 cores, so the processor times vary by a third either way):
#
#   Kv Bound Rings                10000 x 7500                  30000 x 3000
#                                 before        after           before        after
#   Plain Text                    4.2 s 253 MB  4.7 s 253 MB    4.5 s 366 MB  4.3 s 366 MB
#   Steel                         7.2 s 412 MB  7.1 s 378 MB    7.2 s 604 MB  6.7 s 516 MB
#   Neon Text                    10.6 s 585 MB 15.0 s 479 MB   10.4 s 744 MB 11.5 s 603 MB
#   NeonFilled                    8.7 s 588 MB 12.6 s 480 MB   12.9 s 746 MB 10.7 s 605 MB
#   FinePrintBlendFlatOutline     6.7 s 409 MB  6.9 s 377 MB    6.6 s 608 MB  6.9 s 510 MB
#   FinePrintBlendOutline         9.4 s 450 MB  7.4 s 426 MB   11.3 s 657 MB 10.8 s 574 MB
#   FinePrintBlendFlatOutlineDuo  7.4 s 412 MB  5.4 s 379 MB   11.1 s 613 MB 10.7 s 512 MB
#   FinePrintBlendOutlineDuo      7.7 s 457 MB  8.8 s 427 MB   12.4 s 671 MB 14.6 s 600 MB
#
#                      10000 x 7500                               30000 x 3000
#                      before              after                  before              after
#   Kv Bound Dense     3.4-4.9 s 237-281   3.3-5.7 s 237-277 MB   4.4-7.6 s 310-390   4.0-9.3 s 310-379 MB
#   Kv Bound Scatter   4.2-7.1 s 297-337   3.9-5.6 s 297-331 MB   4.9-6.4 s 348-374   4.8-6.2 s 348-369 MB
#   Kv Bound Stack     3.3-4.8 s 289-351   3.5-5.1 s 273-334 MB   4.1-5.4 s 334-381   3.8-5.8 s 318-365 MB
#
# Kv Bound Rings on 500 x 500, every effect of the effects set at --threads 1 and the default
# threads: 20-83 MB and at most 1.6 s before, 20-78 MB and at most 1.4 s after.
#
# Processor work is the same but for the records' pages, now given back and taken again by each
# large drawing: Kv Bound Rings in Neon Text on 10000 x 7500, 57.26 G instructions before and
# 57.40 G after (callgrind), 143,677 page faults before and 207,504 after, which cost it some
# 0.3-0.5 s of system time and as much user time again (runs one after another at load 7: 5.7 s
# user 1.0-1.3 s system before, 6.0-7.7 s user 1.3-1.8 s system after; with the records kept
# for the drawings of the first band and given back in the second, 6.2-7.7 s and 1.3-1.6 s but
# 507 MB and, on 30000 x 3000, 639 MB); DejaVu Sans "AgW" in
# Neon Text on 10000 x 7500, 44.33 G instructions and some 19,800 page faults before and after.
# What the host holds beside the picture is small: DejaVu Sans in NeonFilled on 30000 x 3000
# peaks at 313 MB, the picture's 258 MB (heap), the picture's blocks the text changes kept as
# they were (25 MB), the plug-in's rows asked for and written (11 MB) and the band's surfaces
# (some 7 MB).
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
