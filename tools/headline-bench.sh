#!/usr/bin/env bash
# Times the whole host run drawing the headline "Lumvero" in "Plain Text" over a 4000 x 3000 PNG
# (the selection the whole image) against ImageMagick's convert drawing the same text in the same
# font at the same size with -annotate. Each round runs both on the same input, so that the load
# of a shared machine falls on both alike; the medians of the rounds are compared, with the peak
# resident memory of each.
#
#   tools/headline-bench.sh [ROUNDS] [BEFORE]    (default 5; needs a built tree in build/)
#
# BEFORE, a lumvero program of an earlier build (its plug-in beside it), runs in the same rounds
# as a third column, so that a change is measured side by side with the peer.
#
# A bench-only tool: ImageMagick is installed here when it is missing, not by setup.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
before=${2:-}
host=build/bin/lumvero
[ -x "$host" ] || { echo "headline-bench: build first ($host is missing)" >&2; exit 1; }

. tools/bench-common.sh

"$magick" -size 4000x3000 gradient:gray80-gray40 "$work/in.png"

# Our run picks the family the settings name ("Arial" resolves as fontconfig resolves it); the
# same file goes to ImageMagick.
font=$(fc-match -f '%{file}' Arial)
# Our headline fills the selection's width with its aspect kept; ImageMagick's label: fits the
# same text into the same box and tells the point size it chose.
size=$("$magick" -size 4000x3000 -font "$font" label:Lumvero -format '%[label:pointsize]' info:)


"$host" --text Lumvero --effect "Plain Text" --font Arial --primary blue \
  "$work/in.png" "$work/warm.png"  # the font-name cache, as every later run finds it
: >"$work/ours" && : >"$work/theirs" && : >"$work/before"
for _ in $(seq "$rounds"); do
  [ -n "$before" ] && measure "$before" "$work/in.png" "$work/out-before.png" >>"$work/before"
  measure "$host" "$work/in.png" "$work/out-ours.png" >>"$work/ours"
  measure "$magick" "$work/in.png" -font "$font" -pointsize "$size" -fill blue -gravity center \
    -annotate +0+0 Lumvero "$work/out-im.png" >>"$work/theirs"
done
ours=$(awk '{ print $1 }' "$work/ours" | median)
theirs=$(awk '{ print $1 }' "$work/theirs" | median)
oursMem=$(awk '{ print $2 }' "$work/ours" | median)
theirsMem=$(awk '{ print $2 }' "$work/theirs" | median)
echo "font $font at $size points, $rounds rounds"
printf '%10s %10s %7s %12s %12s\n' lumvero_s convert_s ratio lumvero_MiB convert_MiB
printf '%10s %10s %7.2f %12.0f %12.0f\n' "$ours" "$theirs" "$(echo "$ours / $theirs" | bc -l)" \
  "$(echo "$oursMem / 1024" | bc -l)" "$(echo "$theirsMem / 1024" | bc -l)"
if [ -n "$before" ]; then
  was=$(awk '{ print $1 }' "$work/before" | median)
  wasMem=$(awk '{ print $2 }' "$work/before" | median)
  printf 'before: %10s s %7.2f x convert %12.0f MiB\n' "$was" "$(echo "$was / $theirs" | bc -l)" "$(echo "$wasMem / 1024" | bc -l)"
fi
