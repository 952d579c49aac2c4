#!/usr/bin/env bash
# Times the filter host against ImageMagick's convert on one 4000 x 3000 picture in PNG, JPEG
# and BMP: each round runs lumvero and then convert on the same input, so that the load of a
# shared machine falls on both alike, and the medians of the rounds are compared. Also times a
# 1 x 1 image, which is the host's fixed cost per run.
#
#   tools/host-bench.sh [ROUNDS] [BEFORE]    (default 5; needs a built tree in build/)
#
# BEFORE, a lumvero program of an earlier build (its plug-in beside it), runs in the same rounds
# as two more columns, so that a change is measured side by side with the peer.
#
# A bench-only tool: ImageMagick is installed here when it is missing, not by setup.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
before=${2:-}
host=build/bin/lumvero
[ -x "$host" ] || { echo "host-bench: build first ($host is missing)" >&2; exit 1; }

. tools/bench-common.sh

"$magick" -size 4000x3000 plasma:fractal -seed 1 "$work/in.png" 2>/dev/null ||
  "$magick" -size 4000x3000 gradient:red-blue -swirl 200 "$work/in.png"
"$magick" "$work/in.png" -quality 92 "$work/in.jpg"
"$magick" "$work/in.png" BMP3:"$work/in.bmp"
"$magick" -size 1x1 xc:gray "$work/tiny.png"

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

: >"$work/tiny" && : >"$work/tiny-before"
for _ in $(seq "$rounds"); do
  [ -n "$before" ] && measure "$before" "$work/tiny.png" "$work/tiny-out.png" >>"$work/tiny-before"
  measure "$host" "$work/tiny.png" "$work/tiny-out.png" >>"$work/tiny"
done
echo "1 x 1 image, median wall: $(awk '{ print $1 }' "$work/tiny" | median) s"
[ -n "$before" ] && echo "1 x 1 image before, median wall: $(awk '{ print $1 }' "$work/tiny-before" | median) s"
exit 0
