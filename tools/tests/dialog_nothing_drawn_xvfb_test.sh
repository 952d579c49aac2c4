#!/usr/bin/env bash
# lumvero --dialog under Xvfb over a look whose font draws none of the headline's characters
# ("Hello" in Dejima): OK is refused with a message box and the dialog stays open, the note over
# the preview stays while the focus goes elsewhere, the font list has the focus for another
# choice, and OK of a font that draws the headline ends the run with status 0 and OUTPUT written
# in that font. Every step waits for what it needs. Exits 77 (skipped) where Xvfb or xdotool is
# missing or no display starts; the note's pixels are looked at where ImageMagick's import is
# installed.
#   dialog_nothing_drawn_xvfb_test.sh LUMVERO DIALOGSHOTS
set -uo pipefail
lumvero=${1:?usage: dialog_nothing_drawn_xvfb_test.sh LUMVERO DIALOGSHOTS}
shots=${2:?usage: dialog_nothing_drawn_xvfb_test.sh LUMVERO DIALOGSHOTS}
. "$(dirname "$0")/kv_xvfb.sh"
fail() { kv_fail "$@"; }

kv_need_xvfb xdotool
work=$(mktemp -d)
xvfb_pid=
run_pid=
trap kv_end_run EXIT
export SOURCE_DATE_EPOCH=0 LC_ALL=C.UTF-8 KV_REGISTRY_DIR=$work/registry
unset KV_UI_DISPLAY KV_UI_TRACE

positions=$("$shots" positions) || fail "KvDialogShots cannot tell the positions"
at() { printf '%s\n' "$positions" | awk -v k="$1" '$1 == k { $1 = ""; sub(/^ /, ""); print }'; }
ok=$(at ok)
fonts=$(at fonts)
preview=$(at preview)
[ -n "$ok" ] && [ -n "$fonts" ] && [ -n "$preview" ] || fail "no OK, font list or preview position: $positions"

kv_xvfb_or_skip "$work/xvfb.log"
"$(dirname "$lumvero")/KvSampleImage" "$work/in.png" 160 100 >/dev/null 2>&1 || fail "no sample image"
settings=$KV_REGISTRY_DIR/HKEY_CURRENT_USER.kvreg
stored_family() {
  local hex
  hex=$(sed -n 's/^V =Current%20Font%20Family 1 \([0-9a-f]*\)00$/\1/p' "$settings")
  printf "$(printf '%s' "$hex" | sed 's/../\\x&/g')"
}

# The note's box over the top of the preview, in the tooltips' colour: its pixels counted.
note_pixels() {
  set -- $preview
  import -window "$window" -crop "$(($3 - $1))x40+$1+$2" +repage -depth 8 txt:- 2>/dev/null | grep -ci '#FFFFE1'
}

trace=$work/trace
KV_UI_TRACE=$trace "$lumvero" --dialog --text Hello --font Dejima "$work/in.png" "$work/out.png" >"$work/run.log" 2>&1 &
run_pid=$!
kv_wait_for_window "^Lumvero$" "$run_pid" || fail "the dialog's window did not appear"
kv_wait_for_trace "$trace" '^present.* note' "$run_pid" || fail "the dialog did not show the note over the preview"
xdotool mousemove --window "$window" $ok click 1
if ! kv_wait_for_trace "$trace" '^ok refused' "$run_pid"; then
  kv_wait_for_exit "$run_pid"
  run_pid=
  fail "OK was not refused: lumvero ended with status $status"
fi
# Enter closes the message box and leaves the dialog, with the focus in the font list.
xdotool key --window "$window" Return
kv_wait_for_focus "$trace" $fonts "$run_pid" || fail "the font list did not take the focus after the message box"
kv_ended "$run_pid" && fail "the dialog closed"
if command -v import >/dev/null; then
  # Shown again once the message box's place is painted.
  note_shown() { [ "$(note_pixels)" -gt 200 ]; }
  kv_wait_until "$run_pid" note_shown || fail "the note is not over the preview with the focus in the font list"
else
  echo "note: ImageMagick's import is not installed; the note's pixels were not looked at"
fi
# Another font, by its first letter: one of the Liberation families, which draw the headline.
xdotool key --window "$window" L
xdotool mousemove --window "$window" $ok click 1
kv_wait_for_exit "$run_pid" || fail "lumvero did not end after OK with another font"
run_pid=
[ "$status" -eq 0 ] || fail "OK with another font exited $status, not 0"
[ -s "$work/out.png" ] || fail "OUTPUT was not written"
family=$(stored_family)
case "$family" in
Liberation*) ;;
*) fail "the stored font is \"$family\", not the Liberation family chosen" ;;
esac
echo "ok: OK was refused while nothing would be drawn, and taken once another font was chosen"
exit 0
