#!/usr/bin/env bash
# The dialog's headline box in lumvero --dialog under Xvfb, as a desktop user fills it:
#   paste: 10,000 characters of Latin, Greek or Japanese put on the desktop's clipboard (xclip)
#          and pasted with Ctrl+V are taken as one edit and cut where the box stops (whole
#          characters, fewer bytes than the box's limit); the window answers the next key (Tab
#          moves the focus on), and OK stores the cut text and draws what the same look draws
#          without the dialog.
#   edits: a headline typed with a correction ("日本語", Left, BackSpace), with letters the font's
#          code page refuses typed between, with a selection replaced, with an insertion, each
#          step applied before the next: OK draws what a later run of the stored look draws.
# Every step waits for what it needs; nothing is timed. Exits 77 (skipped) where Xvfb, xdotool or
# xclip is missing or no display starts.
#   dialog_paste_xvfb_test.sh LUMVERO DIALOGSHOTS
set -uo pipefail
lumvero=${1:?usage: dialog_paste_xvfb_test.sh LUMVERO DIALOGSHOTS}
shots=${2:?usage: dialog_paste_xvfb_test.sh LUMVERO DIALOGSHOTS}
. "$(dirname "$0")/kv_xvfb.sh"
fail() { kv_fail "$@"; }

kv_need_xvfb xdotool
command -v xclip >/dev/null || kv_skip "xclip is not installed (tools/setup.sh installs it)"
work=$(mktemp -d)
xvfb_pid=
run_pid=
clip_pid=
end_test() {
  [ -z "$clip_pid" ] || kill "$clip_pid" 2>/dev/null
  kv_end_run
}
trap end_test EXIT
export SOURCE_DATE_EPOCH=0 LC_ALL=C.UTF-8
unset KV_UI_DISPLAY KV_UI_TRACE

positions=$("$shots" positions) || fail "KvDialogShots cannot tell the positions"
at() { printf '%s\n' "$positions" | awk -v k="$1" '$1 == k { $1 = ""; sub(/^ /, ""); print }'; }
headline=$(at headline)
ok=$(at ok)
[ -n "$headline" ] && [ -n "$ok" ] || fail "no headline or OK position: $positions"

kv_xvfb_or_skip "$work/xvfb.log"
# The letters the edits type, which the server's keymap lacks, each on a keycode of its own
# before any program starts: they read the same however late the program takes them (kv_xvfb.sh,
# "Keys").
kv_bind_keysyms $(kv_text_keysyms "日本語ΑβγЖ") || fail "the typed letters could not be bound to keycodes"
"$(dirname "$lumvero")/KvSampleImage" "$work/in.png" 160 100 >/dev/null 2>&1 || fail "no sample image"
trace=$work/trace

# The stored headline as hex bytes (without its terminating zero).
stored_text() {
  awk '$1 == "V" && $2 == "=Current%20Text" { print substr($4, 1, length($4) - 2) }' \
    "$KV_REGISTRY_DIR/HKEY_CURRENT_USER.kvreg"
}
count() { grep -c -E "$1" "$trace"; }
# More lines of the trace match ERE than COUNT.
more_than() { [ "$(count "$1")" -gt "$2" ]; }
# Opens the dialog on FAMILY with the headline "a" and gives the headline box the focus.
open_dialog() {
  rm -rf "$KV_REGISTRY_DIR" "$work/out.png"
  : >"$trace"
  KV_UI_TRACE=$trace "$lumvero" --font "$1" --text a --dialog "$work/in.png" "$work/out.png" >"$work/run.log" 2>&1 &
  run_pid=$!
  kv_wait_for_window "^Lumvero$" "$run_pid" || fail "$1: the dialog's window did not appear"
  kv_wait_for_trace "$trace" '^present.* applied' "$run_pid" || fail "$1: the dialog did not show its look"
  xdotool mousemove --window "$window" $headline click 1
  kv_wait_for_focus "$trace" $headline "$run_pid" || fail "$1: the headline did not take the focus"
  xdotool key --window "$window" End shift+Home
}
# OK, and the run's end.
press_ok() {
  xdotool mousemove --window "$window" $ok click 1
  kv_wait_for_exit "$run_pid" || fail "$1: lumvero did not end after OK"
  run_pid=
  [ "$status" -eq 0 ] || fail "$1: OK exited $status"
}
# The stored look drawn again by a run without the dialog: the same picture as OK drew.
same_as_stored_look() {
  "$lumvero" "$work/in.png" "$work/ref.png" >"$work/ref.log" 2>&1 || { cat "$work/ref.log"; fail "$1: the later run failed"; }
  cmp -s "$work/out.png" "$work/ref.png" || fail "$1: OK drew other than a later run of the stored look"
}

# family | the character pasted | its bytes in the font's code page (hex)
while IFS='|' read -r family character bytes; do
  [ -n "$family" ] || continue
  export KV_REGISTRY_DIR=$work/registry
  python3 -c 'import sys; sys.stdout.write(sys.argv[1] * 10000)' "$character" >"$work/clip.txt"
  xclip -quiet -selection clipboard -i "$work/clip.txt" >/dev/null 2>&1 &
  clip_pid=$!
  open_dialog "$family"
  focused=$(count '^[0-9.]+ focus')
  xdotool key --window "$window" ctrl+v Tab
  kv_wait_until "$run_pid" more_than '^[0-9.]+ focus' "$focused" ||
    fail "$family: the window did not answer Tab after the paste"
  press_ok "$family"
  kill "$clip_pid" 2>/dev/null
  wait "$clip_pid" 2>/dev/null
  clip_pid=
  kept=$(stored_text)
  n=$((${#kept} / ${#bytes}))
  [ "$n" -gt 0 ] || fail "$family: nothing of the paste was kept"
  [ "$kept" = "$(printf "%${n}s" | sed "s/ /$bytes/g")" ] || fail "$family: the paste was stored as $kept"
  [ $((${#kept} / 2)) -lt 999 ] || fail "$family: the paste was cut by the limit, not where the box stops"
  same_as_stored_look "$family"
done <<'CASES'
Liberation Sans|a|61
GFS Porson|α|e1
Dejima|日|93fa
CASES

# The xdotool steps on standard input, one a line: + (the headline changes) or - (it does not: a
# caret move, a letter refused), then type TEXT or key KEYS. FAMILY, the stored headline (hex).
edits() {
  local family=$1 stored=$2 changes kind rest applied
  export KV_REGISTRY_DIR=$work/registry
  open_dialog "$family"
  while read -r changes kind rest; do
    [ -n "$kind" ] || continue
    applied=$(count '^[0-9.]+ present.* headline')
    if [ "$kind" = type ]; then
      xdotool type --window "$window" "$rest"
    else
      xdotool key --window "$window" $rest
    fi
    # A step that changes the headline is applied and shown before the next.
    [ "$changes" = - ] || kv_wait_until "$run_pid" more_than '^[0-9.]+ present.* headline' "$applied" ||
      fail "$family: \"$kind $rest\" was not applied"
  done
  press_ok "$family"
  [ "$(stored_text)" = "$stored" ] || fail "$family: the headline was stored as $(stored_text), not $stored"
  same_as_stored_look "$family: $stored"
}
edits Dejima 93fa8cea <<'STEPS'
+ type 日
+ type 本
+ type 語
- key Left
+ key BackSpace
STEPS
edits "GFS Porson" c1e2e3 <<'STEPS'
+ type Α
- type Ж
+ type β
- type Ж
+ type γ
STEPS
edits "GFS Porson" c1e2e3 <<'STEPS'
+ type Α
+ type x
+ type y
+ type γ
- key Left
- key shift+Left shift+Left
+ type β
STEPS
edits "GFS Porson" c1e2e3 <<'STEPS'
+ type Α
+ type γ
- key Left
+ type β
STEPS
echo "ok: a long paste is taken and cut where the box stops, and every edit history draws the stored look"
exit 0
