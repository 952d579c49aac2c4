#!/usr/bin/env bash
# Times `lumvero --dialog` from the host's start to its first pictures on the window, under an
# Xvfb of its own: the window mapped, the dialog's first screen with the preview pane painted,
# and the preview with the look applied (the dialog's first apply). The times come from the
# window layer's start-up trace (KV_UI_TRACE); once the applied preview is on the screen the
# dialog is closed with Escape. Processor time (user + sys) is that of the whole run, to the
# Escape. The first round runs with an empty font cache (cold), the others with the one it left.
#
#   tools/dialog-start-bench.sh [ROUNDS [WIDTH HEIGHT [LUMVERO [BEFORE]]]]   (default 5, 800 x 600)
#
# BEFORE, a lumvero of an earlier build (its plug-in beside it), runs in the same rounds, each
# round one run of each, so that a change is measured side by side under the same load.
#
# Prints one line a round (seconds from the start: window, preview, applied; user and system
# processor seconds) and the medians of the warm rounds. A run that never shows the applied
# preview has "-" for what it did not reach; the end then says, for each such run, what the
# program printed and how it ended, and the status is 1. Run by the superuser, the runs are made as "nobody" where
# setpriv can do that: Xlib keeps no Compose table for the superuser, as it does for any user
# (KV_BENCH_SAME_USER=1 keeps the caller's user).
set -uo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
width=${2:-800}
height=${3:-600}
lumvero=${4:-build/bin/lumvero}
before=${5:-}
[ -x "$lumvero" ] || { echo "dialog-start-bench: build first ($lumvero is missing)" >&2; exit 1; }
. tools/tests/kv_xvfb.sh
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "dialog-start-bench: needs Xvfb and xdotool" >&2; exit 1; }

work=$(mktemp -d)
chmod 755 "$work"
xvfb_pid=
cleanup() {
  kv_stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
kv_start_xvfb "$work/xvfb.log" 140 || { echo "dialog-start-bench: no Xvfb display" >&2; exit 1; }
mkdir -p "$work/user"
export HOME=$work/user
export KV_REGISTRY_DIR=$work/user/registry
export KV_FONT_NAME_CACHE=$work/user/cache/font-names
unset XCOMPOSECACHE
"$(dirname "$lumvero")/KvSampleImage" "$work/user/in.png" "$width" "$height" >/dev/null 2>&1 ||
  { echo "dialog-start-bench: no sample image" >&2; exit 1; }
as_user=()
if [ "$(id -u)" -eq 0 ] && [ -z "${KV_BENCH_SAME_USER:-}" ] && setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chown -R 65534:65534 "$work/user"
  echo "runs made as nobody"
  # A build inside a folder only its owner may enter is run from a copy nobody may read.
  for name in lumvero before; do
    [ -n "${!name}" ] || continue
    reachable=$(kv_program_for_user "${!name}" "$work/$name") ||
      { echo "dialog-start-bench: nobody cannot reach ${!name} (KV_BENCH_SAME_USER=1 runs as the caller)" >&2; exit 1; }
    printf -v "$name" '%s' "$reachable"
  done
fi

# Seconds from START to the first line of the trace that matches PATTERN; "-" when none.
since() { awk -v s="$1" -v p="$2" '$0 ~ p { printf "%.3f", $1 - s; found = 1; exit } END { if (!found) print "-" }' "$3"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One run of PROGRAM, closed with Escape once the applied preview is shown: prints its window,
# preview and applied times and its processor seconds.
one_run() {
  local program=$1 trace=$work/trace pid window cpu
  : >"$trace"
  chmod 666 "$trace"
  local start
  start=$(date +%s.%N)
  KV_UI_TRACE=$trace /usr/bin/time -f '%U %S' -o "$work/time" "${as_user[@]}" "$program" --dialog "$work/user/in.png" \
    "$work/user/out.png" >"$work/run.log" 2>&1 &
  pid=$!
  for _ in $(seq 600); do
    grep -q '^[0-9.]* present.* applied' "$trace" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  window=$(xdotool search --onlyvisible --name '^Lumvero$' 2>/dev/null | tail -1)
  [ -n "$window" ] && xdotool key --window "$window" Escape 2>/dev/null
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  local status=$?
  cpu=$(awk 'END { printf "%.3f %.3f", $1, $2 }' "$work/time" 2>/dev/null)
  [ -n "${KV_BENCH_KEEP_TRACE:-}" ] && cp "$trace" "$KV_BENCH_KEEP_TRACE.$(basename "$(dirname "$program")").$round"
  local applied
  applied=$(since "$start" ' present.* applied' "$trace")
  # A run that never showed the applied preview measured nothing: why goes to the end's report.
  if [ "$applied" = - ]; then
    {
      echo "dialog-start-bench: round $round of $program showed no applied preview (exit status $status); it said:"
      if [ -s "$work/run.log" ]; then tail -n 20 "$work/run.log" | sed 's/^/  /'; else echo "  nothing"; fi
    } >>"$work/unmeasured"
  fi
  printf '%s %s %s %s\n' "$(since "$start" ' window$' "$trace")" "$(since "$start" ' present.* preview' "$trace")" \
    "$applied" "${cpu:-- -}"
}

programs=("$lumvero")
[ -n "$before" ] && programs+=("$before")
printf '%-6s %-7s %8s %8s %8s %8s %8s\n' round program window preview applied user_s sys_s
for round in $(seq "$rounds"); do
  # The font cache is emptied before the first round: its runs are the cold ones.
  [ "$round" -eq 1 ] && rm -rf "$work/user/cache"
  for p in "${programs[@]}"; do
    label=$round
    [ "$round" -eq 1 ] && label="cold"
    name=after
    [ "$p" = "$before" ] && name=before
    [ -z "$before" ] && name=-
    [ "$round" -eq 1 ] && [ "$p" = "$before" ] && rm -rf "$work/user/cache"
    read -r w pv a user sys < <(one_run "$p")
    printf '%-6s %-7s %8s %8s %8s %8s %8s\n' "$label" "$name" "$w" "$pv" "$a" "$user" "$sys"
    [ "$round" -gt 1 ] && echo "$w $pv $a $user $sys" >>"$work/warm.$name"
  done
done
for name in after before -; do
  [ -s "$work/warm.$name" ] || continue
  printf '%-6s %-7s' median "$name"
  for c in 1 2 3 4 5; do printf ' %8s' "$(awk -v c="$c" '{ print $c }' "$work/warm.$name" | median)"; done
  printf '\n'
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -s "$work/unmeasured" ]; then
  cat "$work/unmeasured" >&2
  exit 1
fi
