#!/usr/bin/env bash
# lumvero --dialog under Xvfb with a font that has no outline for some of the headline's letters
# (KvLib2/KvText/tests/fonts/blank.ttf, "Kv Blank": only "I" draws): the headline edited in the
# dialog into its text again (a letter typed at its end and taken back, each shown), then OK. The
# image written must be the one the same look gives on the command line, and the one a later run of
# the stored look gives: the letters without outlines keep their place whatever edits led to the
# text. Exits 77 (skipped) where Xvfb or xdotool is missing or no display starts.
#   dialog_edited_headline_xvfb_test.sh LUMVERO DIALOGSHOTS SOURCE_DIR
set -uo pipefail
lumvero=${1:?usage: dialog_edited_headline_xvfb_test.sh LUMVERO DIALOGSHOTS SOURCE_DIR}
shots=${2:?usage: dialog_edited_headline_xvfb_test.sh LUMVERO DIALOGSHOTS SOURCE_DIR}
source_dir=${3:?usage: dialog_edited_headline_xvfb_test.sh LUMVERO DIALOGSHOTS SOURCE_DIR}
. "$(dirname "$0")/kv_xvfb.sh"
fail() { kv_fail "$@"; }

work=$(mktemp -d)
xvfb_pid=
run_pid=
trap kv_end_run EXIT
kv_need_xvfb xdotool
export SOURCE_DATE_EPOCH=0
unset KV_UI_DISPLAY
kv_own_home "$source_dir/KvLib2/KvText/tests/fonts/blank.ttf" || fail "the font could not be put in place"
positions=$("$shots" positions) || fail "KvDialogShots cannot tell the positions"
at() { printf '%s\n' "$positions" | awk -v k="$1" '$1 == k { print $2, $3 }'; }
"$(dirname "$lumvero")/KvSampleImage" "$work/in.png" 240 120 >/dev/null 2>&1 || fail "no sample image"

kv_xvfb_or_skip "$work/xvfb.log"

# "I" draws; "A" and "B" have only the space's empty glyph, at the end where they widen the box.
look=(--font "Kv Blank" --text "I IAB")
trace=$work/trace
KV_UI_TRACE=$trace "$lumvero" "${look[@]}" --dialog "$work/in.png" "$work/out.png" >"$work/run.log" 2>&1 &
run_pid=$!
kv_wait_for_window "^Lumvero$" "$run_pid" || fail "the dialog's window did not appear"
kv_wait_for_trace "$trace" '^present.* applied' "$run_pid" || fail "the dialog did not show its look"
xdotool mousemove --window "$window" $(at headline) click 1
kv_wait_for_focus "$trace" $(at headline) "$run_pid" || fail "the headline did not take the focus"
# Each edit waits for the preview that shows it: the headline is applied on a timer.
headlines_shown() { grep -c '^[0-9.]* present.* headline' "$trace"; }
shown_more() { [ "$(headlines_shown)" -gt "$1" ]; }
for key in End+x BackSpace; do
  before=$(headlines_shown)
  if [ "$key" = End+x ]; then
    xdotool key --window "$window" End
    xdotool type --window "$window" x
  else
    xdotool key --window "$window" BackSpace
  fi
  kv_wait_until "$run_pid" shown_more "$before" || fail "the preview did not show the headline after $key"
done
xdotool mousemove --window "$window" $(at ok) click 1
kv_wait_for_exit "$run_pid" || fail "lumvero did not end after OK"
run_pid=
[ "$status" -eq 0 ] || fail "OK: lumvero exited $status"
[ -s "$work/out.png" ] || fail "OK wrote no image"

KV_REGISTRY_DIR=$work/given "$lumvero" "${look[@]}" "$work/in.png" "$work/given.png" >"$work/given.log" 2>&1 ||
  { cat "$work/given.log"; fail "the command line's run failed"; }
cmp -s "$work/out.png" "$work/given.png" || fail "the dialog's image differs from the command line's for the same look"
"$lumvero" "$work/in.png" "$work/later.png" >"$work/later.log" 2>&1 || { cat "$work/later.log"; fail "the later run failed"; }
cmp -s "$work/out.png" "$work/later.png" || fail "the dialog's image differs from a later run of the stored look"
echo "ok: the edited headline is drawn as the command line draws it"
exit 0
