#!/usr/bin/env bash
# lumvero --dialog under Xvfb: another face chosen in the font list by the keyboard, before the
# list has drawn its sample (so before its file is loaded): the headline's bytes are read in that
# face's code page, as the command line reads them. KvLib2/KvText/tests/fonts/pair.ttc holds "Kv
# Pair Latin" (1252) and "Kv Pair Cyrillic" (1251, no "é"): "Café" typed for the Latin face is
# "Cafй" in the Cyrillic one. OK writes the image the command line draws for that look, and the
# note over the preview names no character. Exits 77 (skipped) where Xvfb or xdotool is missing or
# no display starts.
#   dialog_unloaded_font_xvfb_test.sh LUMVERO DIALOGSHOTS SOURCE_DIR
set -uo pipefail
lumvero=${1:?usage: dialog_unloaded_font_xvfb_test.sh LUMVERO DIALOGSHOTS SOURCE_DIR}
shots=${2:?usage: dialog_unloaded_font_xvfb_test.sh LUMVERO DIALOGSHOTS SOURCE_DIR}
source_dir=${3:?usage: dialog_unloaded_font_xvfb_test.sh LUMVERO DIALOGSHOTS SOURCE_DIR}
. "$(dirname "$0")/kv_xvfb.sh"
fail() { kv_fail "$@"; }

work=$(mktemp -d)
xvfb_pid=
run_pid=
trap kv_end_run EXIT
kv_need_xvfb xdotool
export LC_ALL=C.UTF-8 SOURCE_DATE_EPOCH=0
unset KV_UI_DISPLAY
kv_own_home "$source_dir/KvLib2/KvText/tests/fonts/pair.ttc" || fail "the font could not be put in place"
positions=$("$shots" positions) || fail "KvDialogShots cannot tell the positions"
at() { printf '%s\n' "$positions" | awk -v k="$1" '$1 == k { print $2, $3 }'; }
"$(dirname "$lumvero")/KvSampleImage" "$work/in.png" 240 120 >/dev/null 2>&1 || fail "no sample image"

kv_xvfb_or_skip "$work/xvfb.log"

trace=$work/trace
KV_UI_TRACE=$trace "$lumvero" --font "Kv Pair Latin" --text "Café" --dialog "$work/in.png" "$work/out.png" \
  >"$work/run.log" 2>&1 &
run_pid=$!
kv_wait_for_window "^Lumvero$" "$run_pid" || fail "the dialog's window did not appear"
kv_wait_for_trace "$trace" '^present.* applied' "$run_pid" || fail "the dialog did not show its look"
# The font list takes the focus from the headline by Tab, its list closed: no sample is drawn but
# the chosen one's. Up chooses the face above, "Kv Pair Cyrillic".
xdotool mousemove --window "$window" $(at headline) click 1
kv_wait_for_focus "$trace" $(at headline) "$run_pid" || fail "the headline did not take the focus"
xdotool key --window "$window" Tab
kv_wait_for_focus "$trace" $(at fonts) "$run_pid" || fail "the font list did not take the focus"
xdotool key --window "$window" Up
xdotool mousemove --window "$window" $(at ok) click 1
kv_wait_for_exit "$run_pid" || fail "lumvero did not end after OK"
run_pid=
[ "$status" -eq 0 ] || fail "OK: lumvero exited $status"
grep -q "not drawn" "$work/run.log" && fail "a character was not drawn: $(cat "$work/run.log")"
family=$(sed -n 's/^V =Current%20Font%20Family 1 \([0-9a-f]*\)00$/\1/p' "$KV_REGISTRY_DIR/HKEY_CURRENT_USER.kvreg")
family=$(printf "$(printf '%s' "$family" | sed 's/../\\x&/g')")
[ "$family" = "Kv Pair Cyrillic" ] || fail "the Cyrillic face was not chosen: \"$family\""

KV_REGISTRY_DIR=$work/given "$lumvero" --font "Kv Pair Cyrillic" --text "Cafй" "$work/in.png" "$work/given.png" \
  >"$work/given.log" 2>&1 || { cat "$work/given.log"; fail "the command line's run failed"; }
cmp -s "$work/out.png" "$work/given.png" || fail "the dialog's image is not the command line's \"Cafй\" in Kv Pair Cyrillic"
echo "ok: the face chosen before its file was loaded reads the headline in its own code page"
exit 0
