#!/usr/bin/env bash
# OK in lumvero --dialog under Xvfb over a stored look whose font draws none of the headline's
# characters (the headline "Big Sale" in GFS Porson, stored as the dialog stores a choice): the
# run ends as a run without the dialog does, status 1 in one line naming the font and a family
# that has the characters, OUTPUT not written and the settings as they were. Every step waits
# for what it needs. Exits 77 (skipped) where Xvfb or xdotool is missing or no display starts.
#   dialog_nothing_drawn_xvfb_test.sh LUMVERO DIALOGSHOTS
set -uo pipefail
lumvero=${1:?usage: dialog_nothing_drawn_xvfb_test.sh LUMVERO DIALOGSHOTS}
shots=${2:?usage: dialog_nothing_drawn_xvfb_test.sh LUMVERO DIALOGSHOTS}
. "$(dirname "$0")/kv_xvfb.sh"
fail() {
  echo "FAILED: $*"
  [ -f "$work/run.log" ] && cat "$work/run.log"
  exit 1
}

kv_need_xvfb xdotool
work=$(mktemp -d)
xvfb_pid=
run_pid=
trap kv_end_run EXIT
export SOURCE_DATE_EPOCH=0 LC_ALL=C.UTF-8 KV_REGISTRY_DIR=$work/registry
unset KV_UI_DISPLAY KV_UI_TRACE

positions=$("$shots" positions) || fail "KvDialogShots cannot tell the positions"
ok=$(printf '%s\n' "$positions" | awk '$1 == "ok" { $1 = ""; sub(/^ /, ""); print }')
[ -n "$ok" ] || fail "no OK position: $positions"

kv_xvfb_or_skip "$work/xvfb.log"
"$(dirname "$lumvero")/KvSampleImage" "$work/in.png" 160 100 >/dev/null 2>&1 || fail "no sample image"
# A look that draws, then its font changed to one without Latin letters, as the dialog stores it.
"$lumvero" --text "Big Sale" --font "DejaVu Sans" "$work/in.png" "$work/first.png" >"$work/run.log" 2>&1 ||
  fail "the first run failed"
settings=$KV_REGISTRY_DIR/HKEY_CURRENT_USER.kvreg
family=$(printf 'GFS Porson' | od -An -tx1 | tr -d ' \n')
sed -i "s/^V =Current%20Font%20Family 1 .*/V =Current%20Font%20Family 1 ${family}00/" "$settings"
grep -q "${family}00" "$settings" || fail "the font was not stored"
cp "$settings" "$work/settings.before"

trace=$work/trace
KV_UI_TRACE=$trace "$lumvero" --dialog "$work/in.png" "$work/out.png" >"$work/run.log" 2>&1 &
run_pid=$!
kv_wait_for_window "^Lumvero$" "$run_pid" || fail "the dialog's window did not appear"
kv_wait_for_trace "$trace" '^present.* applied' "$run_pid" || fail "the dialog did not show its look"
xdotool mousemove --window "$window" $ok click 1
kv_wait_for_exit "$run_pid" || fail "lumvero did not end after OK"
run_pid=
[ "$status" -eq 1 ] || fail "OK exited $status, not 1"
[ "$(wc -l <"$work/run.log")" -eq 1 ] || fail "not one line"
grep -q '^lumvero: the font "GFS Porson" has a glyph for none of the headline'"'"'s characters (.*: nothing would be drawn; the installed family ".*" has them' "$work/run.log" ||
  fail "the line does not name the font and a family that has the characters"
grep -q "out.png was not written$" "$work/run.log" || fail "the line does not say OUTPUT was not written"
[ ! -e "$work/out.png" ] || fail "OUTPUT was written"
cmp -s "$settings" "$work/settings.before" || fail "a setting changed"
echo "ok: OK over a look that draws nothing fails as the run without the dialog does"
exit 0
