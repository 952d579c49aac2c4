#!/usr/bin/env bash
# lumvero --dialog with a downloaded font whose letters are hostile outlines (201 long curves
# crossing the letter, the most that run under the bounds past which the engine refuses a letter:
# bench/make_hostile_fonts.py) in the effect Steel, under Xvfb: the dialog shows its preview
# with the look applied, answers a key (Tab repaints the window) and ends on Escape (exit 2,
# nothing written), each waited for within the shared bound of kv_xvfb.sh. Exits 77 (skipped)
# where Xvfb or xdotool is missing or no display starts.
#   dialog_hostile_font_xvfb_test.sh LUMVERO SOURCE_DIR
set -uo pipefail
lumvero=${1:?usage: dialog_hostile_font_xvfb_test.sh LUMVERO SOURCE_DIR}
source_dir=${2:?usage: dialog_hostile_font_xvfb_test.sh LUMVERO SOURCE_DIR}
. "$(dirname "$0")/kv_xvfb.sh"
fail() { kv_fail "$@"; }

work=$(mktemp -d)
xvfb_pid=
run_pid=
trap kv_end_run EXIT
kv_need_xvfb xdotool
command -v python3 >/dev/null || kv_skip "python3 is not installed"

kv_own_home || fail "no font folder"
python3 "$source_dir/bench/make_hostile_fonts.py" "$XDG_DATA_HOME/fonts" || fail "no fonts made"
"$(dirname "$lumvero")/KvSampleImage" "$work/in.png" 400 300 >/dev/null 2>&1 || fail "no sample image"

kv_xvfb_or_skip "$work/xvfb.log"

# The trace holds at least COUNT screens shown.
presents_at_least() { [ "$(grep -c ' present' "$work/trace")" -ge "$1" ]; }

: >"$work/trace"
KV_UI_TRACE=$work/trace "$lumvero" --font "Kv Bound Scatter" --effect Steel --text AgW --dialog "$work/in.png" \
  "$work/out.png" >"$work/run.log" 2>&1 &
run_pid=$!
kv_wait_for_window "^Lumvero$" "$run_pid" || fail "the dialog's window did not appear"
# The preview with the look applied: the letters drawn in Steel at the pane's size.
kv_wait_for_trace "$work/trace" 'present.* applied' "$run_pid" || fail "the dialog did not show the applied preview"
shown=$(grep -c ' present' "$work/trace")
xdotool key --window "$window" Tab
kv_wait_until "$run_pid" presents_at_least $((shown + 1)) || fail "a Tab was not answered"
xdotool key --window "$window" Escape
kv_wait_for_exit "$run_pid" || fail "Escape did not end the dialog"
run_pid=
[ "$status" -eq 2 ] || fail "Escape: lumvero exited $status"
[ -e "$work/out.png" ] && fail "Escape wrote an image"
grep -q "Kv Bound Scatter" "$work/run.log" && grep -qi "not installed" "$work/run.log" && fail "the made font was not found"
echo "PASSED"
