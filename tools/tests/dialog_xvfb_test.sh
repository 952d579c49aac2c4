#!/usr/bin/env bash
# lumvero --dialog in a real window under Xvfb, used as a user would with xdotool: the headline
# typed, a category and an effect clicked, OK. The image written must be the one the same look
# gives without the dialog, and the look must be stored. Then Escape: exit 2, nothing written.
# Without a display, --dialog fails at once. Exits 77 (skipped) where Xvfb or xdotool is missing
# or no display starts.
#   dialog_xvfb_test.sh LUMVERO DIALOGSHOTS
set -uo pipefail
lumvero=${1:?usage: dialog_xvfb_test.sh LUMVERO DIALOGSHOTS}
shots=${2:?usage: dialog_xvfb_test.sh LUMVERO DIALOGSHOTS}
. "$(dirname "$0")/kv_xvfb.sh"
fail() { kv_fail "$@"; }

work=$(mktemp -d)
xvfb_pid=
run_pid=
trap kv_end_run EXIT
export KV_REGISTRY_DIR=$work/registry
export SOURCE_DATE_EPOCH=0
unset KV_UI_DISPLAY

# Without any display the option is refused before anything is read.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$lumvero" --dialog "$work/none.png" "$work/none-out.png" 2>&1)
status=$?
[ "$status" -eq 1 ] || fail "--dialog without a display exited $status: $out"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "more than one line: $out"
case "$out" in *display*) ;; *) fail "the line does not say why: $out" ;; esac

kv_need_xvfb xdotool

# Where the dialog's parts lie in the window (the window shows the layer's whole screen).
positions=$("$shots" positions) || fail "KvDialogShots cannot tell the positions"
at() { printf '%s\n' "$positions" | awk -v k="$1" '$1 == k { print $2, $3 }'; }
effect_name=$(printf '%s\n' "$positions" | awk '$1 == "effect" { $1 = $2 = $3 = ""; sub(/^ +/, ""); print }')
category=$(printf '%s\n' "$positions" | awk '$1 == "category" { print $4 }')
[ -n "$effect_name" ] && [ -n "$category" ] || fail "no effect to choose: $positions"

kv_xvfb_or_skip "$work/xvfb.log"

"$(dirname "$lumvero")/KvSampleImage" "$work/in.png" 240 160 >/dev/null 2>&1 || fail "no sample image"

# Opens the dialog; answers the window once it shows its first applied look (the first apply
# runs on a timer: input before it would race it).
trace=$work/trace
open_dialog() {
  : >"$trace"
  KV_UI_TRACE=$trace "$lumvero" --text "Start" --dialog "$work/in.png" "$1" >"$work/run.log" 2>&1 &
  run_pid=$!
  kv_wait_for_window "^Lumvero$" "$run_pid" || case $? in
    1) fail "lumvero ended before its window appeared" ;;
    *) fail "the dialog's window did not appear" ;;
  esac
  kv_wait_for_trace "$trace" '^present.* applied' "$run_pid" || fail "the dialog did not show its look"
}
click() { xdotool mousemove --window "$window" $1 click 1; }
finish() {
  kv_wait_for_exit "$run_pid" || fail "lumvero did not end"
  run_pid=
}

open_dialog "$work/out.png"
click "$(at headline)"
kv_wait_for_focus "$trace" $(at headline) "$run_pid" || fail "the headline did not take the focus"
xdotool key --window "$window" End shift+Home
xdotool type --window "$window" --delay 60 "Xvfb Hello"
click "$(at category)"
click "$(at effect)"
click "$(at ok)"
finish
[ "$status" -eq 0 ] || fail "OK: lumvero exited $status"
[ -s "$work/out.png" ] || fail "OK wrote no image"

# The same look without the dialog, in a registry of its own.
KV_REGISTRY_DIR=$work/registry2 "$lumvero" --text "Xvfb Hello" --category "$category" --effect "$effect_name" \
  "$work/in.png" "$work/ref.png" >"$work/ref.log" 2>&1 || { cat "$work/ref.log"; fail "the reference run failed"; }
cmp -s "$work/out.png" "$work/ref.png" || fail "the dialog's image differs from \"Xvfb Hello\" in $effect_name"
cmp -s "$work/out.png" "$work/in.png" && fail "the image is unchanged"
KV_REGISTRY_DIR=$work/registry2 "$lumvero" --text "Other" "$work/in.png" "$work/other.png" >/dev/null 2>&1
cmp -s "$work/out.png" "$work/other.png" && fail "the headline made no difference"

# Escape is Cancel: exit 2 and nothing written.
open_dialog "$work/cancelled.png"
xdotool key --window "$window" Escape
finish
[ "$status" -eq 2 ] || fail "Escape: lumvero exited $status"
[ -e "$work/cancelled.png" ] && fail "a cancelled dialog wrote its image"
echo "ok: \"Xvfb Hello\" in $effect_name ($category)"
exit 0
