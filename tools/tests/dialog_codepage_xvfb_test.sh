#!/usr/bin/env bash
# The dialog's headline box in the code page of the font, in lumvero --dialog under Xvfb, for a
# Greek, a Cyrillic and a Japanese font: opened with --font and --text in that script, the box
# shows what the headless screen shows for the same look; a headline typed in the script (xdotool
# types Unicode) with one character the code page lacks is stored in the code page without it
# (refused where it was typed, never kept as "?"), and OK draws what the same look gives without
# the dialog. Every step waits for what it needs. Exits 77 (skipped) where Xvfb, xdotool or
# ImageMagick's import and compare are missing, or no display starts.
#   dialog_codepage_xvfb_test.sh LUMVERO DIALOGSHOTS
set -uo pipefail
lumvero=${1:?usage: dialog_codepage_xvfb_test.sh LUMVERO DIALOGSHOTS}
shots=${2:?usage: dialog_codepage_xvfb_test.sh LUMVERO DIALOGSHOTS}
. "$(dirname "$0")/kv_xvfb.sh"
fail() { kv_fail "$@"; }

kv_need_xvfb xdotool
command -v import >/dev/null && command -v compare >/dev/null ||
  kv_skip "ImageMagick's import and compare are not installed (tools/setup.sh installs imagemagick)"
work=$(mktemp -d)
xvfb_pid=
run_pid=
trap kv_end_run EXIT
export SOURCE_DATE_EPOCH=0 LC_ALL=C.UTF-8
unset KV_UI_DISPLAY KV_UI_TRACE

positions=$("$shots" positions) || fail "KvDialogShots cannot tell the positions"
at() { printf '%s\n' "$positions" | awk -v k="$1" '$1 == k { $1 = ""; sub(/^ /, ""); print }'; }
headline=$(at headline)
ok=$(at ok)
read -r bl bt br bb <<<"$(at headlinebox)"
[ -n "$headline" ] && [ -n "$ok" ] && [ -n "${bb-}" ] || fail "no headline, OK or box position: $positions"
box="$((br - bl))x$((bb - bt))+$bl+$bt"

command -v xmodmap >/dev/null || kv_skip "xmodmap is not installed (tools/setup.sh installs x11-xserver-utils)"
kv_xvfb_or_skip "$work/xvfb.log"
"$(dirname "$lumvero")/KvSampleImage" "$work/in.png" 160 100 >/dev/null 2>&1 || fail "no sample image"
trace=$work/trace

# The headline box of the real window into FILE.
capture_box() { import -window "$window" -crop "$box" +repage "$1" 2>/dev/null; }
same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
box_changed() { capture_box "$work/now.png" && ! same_picture "$work/now.png" "$work/opened.png"; }

# family | headline opened with | typed | a character the family's code page lacks | typed, stored
while IFS='|' read -r family opened typed foreign stored; do
  [ -n "$family" ] || continue
  export KV_REGISTRY_DIR=$work/registry-$stored
  rm -rf "$KV_REGISTRY_DIR" "$work/out.png"
  : >"$trace"
  "$shots" headline "$family" "$opened" "$work/headless.png" || fail "$family: no headless picture of the box"

  # The characters typed, which the server's keymap lacks, each on a keycode of its own: they
  # read the same however late the program takes them (kv_xvfb.sh, "Keys").
  kv_bind_keysyms $(kv_text_keysyms "$typed$foreign") || fail "$family: the typed characters could not be bound to keycodes"
  KV_UI_TRACE=$trace "$lumvero" --font "$family" --text "$opened" --dialog "$work/in.png" "$work/out.png" \
    >"$work/run.log" 2>&1 &
  run_pid=$!
  kv_wait_for_window "^Lumvero$" "$run_pid" || fail "$family: the dialog's window did not appear"
  kv_wait_for_trace "$trace" '^present.* applied' "$run_pid" || fail "$family: the dialog did not show its look"
  kv_wait_until "$run_pid" capture_box "$work/opened.png" || fail "$family: no picture of the box"
  same_picture "$work/opened.png" "$work/headless.png" ||
    fail "$family: the box does not show \"$opened\" as the headless screen does"

  xdotool mousemove --window "$window" $headline click 1
  kv_wait_for_focus "$trace" $headline "$run_pid" || fail "$family: the headline did not take the focus"
  # Held while the keys are sent, the program takes them once let go on, as late as a loaded
  # machine may make it.
  kill -STOP "$run_pid"
  xdotool key --window "$window" End shift+Home
  xdotool type --window "$window" --delay 100 "$typed$foreign"
  kill -CONT "$run_pid"
  kv_wait_until "$run_pid" box_changed || fail "$family: the typed headline did not show"
  xdotool mousemove --window "$window" $ok click 1
  kv_wait_for_exit "$run_pid" || fail "$family: lumvero did not end after OK"
  run_pid=
  [ "$status" -eq 0 ] || fail "$family: OK exited $status"
  # "Current Text" is kept as hex bytes with its terminating zero.
  kept=$(awk '$1 == "V" && $2 == "=Current%20Text" { print $4 }' "$KV_REGISTRY_DIR/HKEY_CURRENT_USER.kvreg")
  [ "$kept" = "${stored}00" ] || fail "$family: \"$typed$foreign\" was stored as $kept, not ${stored}00"
  KV_REGISTRY_DIR=$work/reference "$lumvero" --font "$family" --text "$typed" "$work/in.png" "$work/ref.png" \
    >"$work/ref.log" 2>&1 || { cat "$work/ref.log"; fail "$family: the run without the dialog failed"; }
  cmp -s "$work/out.png" "$work/ref.png" || fail "$family: OK drew other than \"$typed\" without the dialog"
  rm -rf "$work/reference"
done <<'CASES'
GFS Porson|Καλημέρα|Σοφία|Ж|d3eff6dfe1
MisakiGothic|Привет|Мир|Ω|cce8f0
Dejima|日本|東京|é|938c8b9e
CASES
echo "ok: the headline box shows and takes Greek, Cyrillic and Japanese in the font's code page"
exit 0
