#!/usr/bin/env bash
# Times the filter host against ImageMagick's convert on one 4000 x 3000 picture in PNG, JPEG
# and BMP: each round runs lumvero and then convert on the same input, so that the load of a
# shared machine falls on both alike, and the medians of the rounds are compared. Also times a
# 1 x 1 image, which is the host's fixed cost per run.
#
#   tools/host-bench.sh [--fixed-cost] [ROUNDS] [BEFORE]    (default 5; needs a built tree in build/)
#
# --fixed-cost times the 1 x 1 image alone: wall, processor time and instructions.
#
# BEFORE, a lumvero program of an earlier build (its plug-in beside it), runs in the same rounds
# as two more columns, so that a change is measured side by side with the peer.
#
# A bench-only tool: ImageMagick is installed here when it is missing, not by setup.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
fixedOnly=""
[ "${1:-}" = "--fixed-cost" ] && { fixedOnly=1; shift; }
rounds=${1:-5}
before=${2:-}
host=build/bin/lumvero
[ -x "$host" ] || { echo "host-bench: build first ($host is missing)" >&2; exit 1; }

. tools/bench-common.sh

if [ -z "$fixedOnly" ]; then
  "$magick" -size 4000x3000 plasma:fractal -seed 1 "$work/in.png" 2>/dev/null ||
    "$magick" -size 4000x3000 gradient:red-blue -swirl 200 "$work/in.png"
  "$magick" "$work/in.png" -quality 92 "$work/in.jpg"
  "$magick" "$work/in.png" BMP3:"$work/in.bmp"
fi
"$magick" -size 1x1 xc:gray "$work/tiny.png"

if [ -z "$fixedOnly" ]; then
  printf '%-6s %10s %10s %7s %12s %12s' format lumvero_s convert_s ratio lumvero_MiB convert_MiB
  [ -n "$before" ] && printf ' %10s %12s' before_s before_MiB
  printf '\n'
  for ext in png jpg bmp; do
    : >"$work/ours" && : >"$work/theirs" && : >"$work/before"
    for _ in $(seq "$rounds"); do
      [ -n "$before" ] && measure "$before" "$work/in.$ext" "$work/out-before.$ext" >>"$work/before"
      measure "$host" "$work/in.$ext" "$work/out-ours.$ext" >>"$work/ours"
      measure "$magick" "$work/in.$ext" "$work/out-im.$ext" >>"$work/theirs"
    done
    ours=$(awk '{ print $1 }' "$work/ours" | median)
    theirs=$(awk '{ print $1 }' "$work/theirs" | median)
    oursMem=$(awk '{ print $2 }' "$work/ours" | median)
    theirsMem=$(awk '{ print $2 }' "$work/theirs" | median)
    printf '%-6s %10s %10s %7.2f %12.0f %12.0f' "$ext" "$ours" "$theirs" "$(echo "$ours / $theirs" | bc -l)" \
      "$(echo "$oursMem / 1024" | bc -l)" "$(echo "$theirsMem / 1024" | bc -l)"
    if [ -n "$before" ]; then
      printf ' %10s %12.0f' "$(awk '{ print $1 }' "$work/before" | median)" \
        "$(echo "$(awk '{ print $2 }' "$work/before" | median) / 1024" | bc -l)"
    fi
    printf '\n'
  done
  echo "raw image: $((4000 * 3000 * 3 / 1048576)) MiB at 24 bits, $((4000 * 3000 * 4 / 1048576)) MiB at 32 bits"
fi

: >"$work/tiny" && : >"$work/tiny-before"
for _ in $(seq "$rounds"); do
  [ -n "$before" ] && measure "$before" "$work/tiny.png" "$work/tiny-out.png" >>"$work/tiny-before"
  measure "$host" "$work/tiny.png" "$work/tiny-out.png" >>"$work/tiny"
done
echo "1 x 1 image, median wall: $(awk '{ print $1 }' "$work/tiny" | median) s"
[ -n "$before" ] && echo "1 x 1 image before, median wall: $(awk '{ print $1 }' "$work/tiny-before" | median) s"

# The fixed cost in processor time (user + system, which the load of a shared machine hardly
# moves), each program run 10 times per round, the rounds interleaved; and in instructions
# (callgrind, one run each) where valgrind is there. A run before these keeps the settings, the
# font names and fontconfig's answers that a user's runs have.
cpu_ms() {  # milliseconds of processor time for 10 runs of the command
  local t
  t=$( { TIMEFORMAT='%U %S'; time (for _ in 1 2 3 4 5 6 7 8 9 10; do "$@" >/dev/null 2>&1; done); } 2>&1 )
  echo "$t" | awk '{ printf "%.1f\n", ($1 + $2) * 100 }'
}
"$host" "$work/tiny.png" "$work/tiny-out.png" >/dev/null 2>&1
[ -n "$before" ] && "$before" "$work/tiny.png" "$work/tiny-out.png" >/dev/null 2>&1
: >"$work/cpu" && : >"$work/cpu-im" && : >"$work/cpu-before"
for _ in $(seq "$rounds"); do
  [ -n "$before" ] && cpu_ms "$before" "$work/tiny.png" "$work/tiny-out.png" >>"$work/cpu-before"
  cpu_ms "$host" "$work/tiny.png" "$work/tiny-out.png" >>"$work/cpu"
  cpu_ms "$magick" "$work/tiny.png" "$work/tiny-im.png" >>"$work/cpu-im"
done
ours=$(median <"$work/cpu") theirs=$(median <"$work/cpu-im")
printf '1 x 1 image, processor time per run: lumvero %s ms, convert %s ms, %+.1f ms\n' "$ours" "$theirs" \
  "$(echo "$ours - $theirs" | bc -l)"
[ -n "$before" ] && printf '1 x 1 image before, processor time per run: %s ms\n' "$(median <"$work/cpu-before")"
if command -v valgrind >/dev/null; then
  instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
      awk '/Collected/ { print $4 }'
  }
  printf '1 x 1 image, instructions: lumvero %s, convert %s' "$(instructions "$host" "$work/tiny.png" "$work/tiny-out.png")" \
    "$(instructions "$magick" "$work/tiny.png" "$work/tiny-im.png")"
  [ -n "$before" ] && printf ', before %s' "$(instructions "$before" "$work/tiny.png" "$work/tiny-out.png")"
  printf '\n'
fi
exit 0
