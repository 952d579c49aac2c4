#!/usr/bin/env bash
# lumvero --dialog with a downloaded font whose letters are hostile outlines (a star of 4000
# points with a curve between each pair: bench/make_hostile_fonts.py) in the effect Steel, under
# Xvfb: the dialog shows its preview with the look applied, answers a key (Tab repaints the
# window) and ends on Escape (exit 2, nothing written), each within a bound some ten times what
# the dialog takes on a busy machine, where a scan conversion of such letters without a bound on
# its work takes a minute and more. Exits 77 (skipped) where Xvfb or xdotool is missing or no display starts.
#   dialog_hostile_font_xvfb_test.sh LUMVERO SOURCE_DIR
set -uo pipefail
lumvero=${1:?usage: dialog_hostile_font_xvfb_test.sh LUMVERO SOURCE_DIR}
source_dir=${2:?usage: dialog_hostile_font_xvfb_test.sh LUMVERO SOURCE_DIR}
. "$(dirname "$0")/kv_xvfb.sh"
fail() { echo "FAILED: $*"; [ -f "$work/run.log" ] && cat "$work/run.log"; exit 1; }

work=$(mktemp -d)
xvfb_pid=
run_pid=
cleanup() {
  [ -n "$run_pid" ] && kill -9 "$run_pid" 2>/dev/null
  kv_stop_xvfb
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
kv_need_xvfb xdotool
command -v python3 >/dev/null || kv_skip "python3 is not installed"

export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CACHE_HOME=$work/home/cache
export KV_REGISTRY_DIR=$work/registry KV_FONT_NAME_CACHE=$work/home/font-names
python3 "$source_dir/bench/make_hostile_fonts.py" "$XDG_DATA_HOME/fonts" || fail "no fonts made"
"$(dirname "$lumvero")/KvSampleImage" "$work/in.png" 400 300 >/dev/null 2>&1 || fail "no sample image"

kv_xvfb_or_skip "$work/xvfb.log"

# Tenths of a second until the trace holds a line matching PATTERN (COUNT of them); 1 when the
# run ends or BOUND tenths pass first.
wait_trace() {
  local pattern=$1 count=$2 bound=$3
  for _ in $(seq "$bound"); do
    [ "$(grep -c -- "$pattern" "$work/trace" 2>/dev/null)" -ge "$count" ] && return 0
    kill -0 "$run_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

: >"$work/trace"
KV_UI_TRACE=$work/trace "$lumvero" --font "Kv Conic" --effect Steel --text AgW --dialog "$work/in.png" \
  "$work/out.png" >"$work/run.log" 2>&1 &
run_pid=$!
kv_wait_for_window "^Lumvero$" "$run_pid" 600 || fail "the dialog's window did not appear"
# The preview with the look applied: the letters drawn in Steel at the pane's size.
wait_trace ' present.* applied' 1 200 || fail "the dialog did not show the applied preview within 20 s"
shown=$(grep -c ' present' "$work/trace")
xdotool key --window "$window" Tab
wait_trace ' present' $((shown + 1)) 50 || fail "a Tab was not answered within 5 s"
xdotool key --window "$window" Escape
for _ in $(seq 100); do
  kill -0 "$run_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$run_pid" 2>/dev/null && fail "Escape did not end the dialog within 10 s"
wait "$run_pid"
status=$?
run_pid=
[ "$status" -eq 2 ] || fail "Escape: lumvero exited $status"
[ -e "$work/out.png" ] && fail "Escape wrote an image"
grep -q "Kv Conic" "$work/run.log" && grep -qi "not installed" "$work/run.log" && fail "the made font was not found"
echo "PASSED"
