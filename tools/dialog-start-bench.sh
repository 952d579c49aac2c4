#!/usr/bin/env bash
# Times `lumvero --dialog` from the host's start to its first pictures on the window, under an
# Xvfb of its own: the window mapped, the dialog's first screen with the preview pane painted,
# and the preview with the look applied (the dialog's first apply). The times come from the
# window layer's start-up trace (KV_UI_TRACE); once the applied preview is on the screen the
# dialog is closed with Escape. Processor time (user + sys) is that of the whole run, to the
# Escape. The first round runs with an empty font cache (cold), the others with the one it left.
#
#   tools/dialog-start-bench.sh [ROUNDS [WIDTH HEIGHT [LUMVERO]]]   (default 5, 800 x 600)
#
# Prints one line a round (seconds from the start: window, preview, applied; processor seconds)
# and the medians of the warm rounds.
set -uo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
width=${2:-800}
height=${3:-600}
lumvero=${4:-build/bin/lumvero}
[ -x "$lumvero" ] || { echo "dialog-start-bench: build first ($lumvero is missing)" >&2; exit 1; }
. tools/tests/kv_xvfb.sh
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "dialog-start-bench: needs Xvfb and xdotool" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  kv_stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
kv_start_xvfb "$work/xvfb.log" 140 || { echo "dialog-start-bench: no Xvfb display" >&2; exit 1; }
export KV_REGISTRY_DIR=$work/registry
export KV_FONT_NAME_CACHE=$work/cache/font-names
"$(dirname "$lumvero")/KvSampleImage" "$work/in.png" "$width" "$height" >/dev/null 2>&1 ||
  { echo "dialog-start-bench: no sample image" >&2; exit 1; }

# Seconds from START to the first line of the trace that matches PATTERN; "-" when none.
since() { awk -v s="$1" -v p="$2" '$0 ~ p { printf "%.3f", $1 - s; found = 1; exit } END { if (!found) print "-" }' "$3"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-6s %8s %8s %8s %8s\n' round window preview applied cpu_s
: >"$work/warm"
for round in $(seq "$rounds"); do
  trace=$work/trace.$round
  : >"$trace"
  start=$(date +%s.%N)
  KV_UI_TRACE=$trace /usr/bin/time -f '%U %S' -o "$work/time" "$lumvero" --dialog "$work/in.png" "$work/out.png" \
    >"$work/run.log" 2>&1 &
  pid=$!
  for _ in $(seq 600); do
    grep -q '^[0-9.]* present.* applied' "$trace" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  window=$(xdotool search --onlyvisible --name "^Lumvero$" 2>/dev/null | tail -1)
  [ -n "$window" ] && xdotool key --window "$window" Escape
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  cpu=$(awk 'END { printf "%.3f", $1 + $2 }' "$work/time" 2>/dev/null)
  w=$(since "$start" ' window$' "$trace")
  p=$(since "$start" ' present.* preview' "$trace")
  a=$(since "$start" ' present.* applied' "$trace")
  label=$round
  [ "$round" -eq 1 ] && label="cold"
  printf '%-6s %8s %8s %8s %8s\n' "$label" "$w" "$p" "$a" "${cpu:--}"
  [ "$round" -gt 1 ] && echo "$w $p $a $cpu" >>"$work/warm"
  [ -n "${KV_BENCH_KEEP_TRACE:-}" ] && cp "$trace" "$KV_BENCH_KEEP_TRACE.$round"
done
if [ -s "$work/warm" ]; then
  printf '%-6s' median
  for c in 1 2 3 4; do printf ' %8s' "$(awk -v c="$c" '{ print $c }' "$work/warm" | median)"; done
  printf '\n'
fi
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
