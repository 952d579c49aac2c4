#!/usr/bin/env bash
# The control gallery in a real window under Xvfb: clicked and typed into with xdotool, its
# screen written by the gallery itself, and compared with the headless gallery that was given
# the same input. Exits 77 (skipped) where Xvfb or xdotool is missing or no display starts.
#   gallery_xvfb_test.sh GALLERY
set -uo pipefail
gallery=${1:?usage: gallery_xvfb_test.sh GALLERY}
. "$(dirname "$0")/kv_xvfb.sh"
kv_need_xvfb xdotool

work=$(mktemp -d)
xvfb_pid=
run_pid=
trap kv_end_run EXIT

kv_xvfb_or_skip "$work/xvfb.log"
display=$DISPLAY

# The input, in the gallery's window coordinates (the window shows the layer's whole screen).
# The events script names the same steps for the headless run.
events=$("$gallery" --print-xvfb-events) || { echo "gallery cannot list its events"; exit 1; }

trace=$work/trace
KV_UI_TRACE=$trace "$gallery" --window --plain --shot "$work/window.png" >"$work/gallery.log" 2>&1 &
run_pid=$!
kv_wait_for_window "Lumvero control gallery" "$run_pid" || case $? in
  1)
    wait "$run_pid"; status=$?; run_pid=
    cat "$work/gallery.log"
    [ "$status" -eq 3 ] && kv_skip "the gallery could open no real window on $display"
    echo "the windowed gallery ended before its window appeared ($status)"; exit 1 ;;
  *) cat "$work/gallery.log"; echo "the gallery's window did not appear on $display"; exit 1 ;;
esac
# The steps once the window shows its controls; xdotool's input is taken in order.
kv_wait_for_trace "$trace" '^present' "$run_pid" || { cat "$work/gallery.log"; echo "the gallery's window showed nothing"; exit 1; }
while IFS= read -r step; do
  set -- $step
  case "$1" in
    click) xdotool mousemove --window "$window" "$2" "$3" click 1 ;;
    move) xdotool mousemove --window "$window" "$2" "$3" ;;
    down) xdotool mousemove --window "$window" "$2" "$3" mousedown 1 ;;
    up) xdotool mousemove --window "$window" "$2" "$3" mouseup 1 ;;
    key) xdotool key --window "$window" "$2" ;;
    type) shift; xdotool type --window "$window" --delay 30 "$*" ;;
    wait) sleep "$(awk "BEGIN{print $2/1000}")" ;;
  esac
done <<<"$events"
# F12 makes the gallery write its screen and end.
xdotool key --window "$window" F12
kv_wait_for_exit "$run_pid" || { echo "the windowed gallery did not end after F12"; exit 1; }
run_pid=
[ "$status" -eq 0 ] || { cat "$work/gallery.log"; echo "the windowed gallery failed ($status)"; exit 1; }
[ -s "$work/window.png" ] || { echo "the windowed gallery wrote no screenshot"; exit 1; }

unset DISPLAY
"$gallery" --plain --xvfb-events --out "$work/headless.png" || { echo "the headless gallery failed"; exit 1; }
"$gallery" --compare "$work/window.png" "$work/headless.png" || exit 1
# The input must have changed the screen, or the agreement above proves nothing.
"$gallery" --plain --out "$work/untouched.png" || { echo "the headless gallery failed"; exit 1; }
if "$gallery" --compare "$work/untouched.png" "$work/headless.png" >/dev/null 2>&1; then
  echo "the clicks and keys changed nothing on the screen"
  exit 1
fi
