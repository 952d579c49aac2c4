#!/usr/bin/env bash
# The screen demo in a real window under an Xvfb of its own: the cards move for a while, the demo
# reads back what the window shows, checks it against the window layer's screen and writes it to
# SHOT. Exits 77 (skipped) where Xvfb is missing or no display starts.
#   screen_demo_xvfb_test.sh DEMO SHOT
set -uo pipefail
demo=${1:?usage: screen_demo_xvfb_test.sh DEMO SHOT}
shot=${2:?usage: screen_demo_xvfb_test.sh DEMO SHOT}
. "$(dirname "$0")/kv_xvfb.sh"
kv_need_xvfb

work=$(mktemp -d)
xvfb_pid=
trap kv_end_run EXIT

kv_xvfb_or_skip "$work/xvfb.log" 141 1024x768

mkdir -p "$(dirname "$shot")"
for mode in 1 0; do
  "$demo" --window --mode "$mode" --frames 40 --shot "$work/window-$mode.png" >"$work/demo.log" 2>&1
  status=$?
  [ "$status" -eq 3 ] && { cat "$work/demo.log"; kv_skip "the demo could open no real window on $DISPLAY"; }
  [ "$status" -eq 0 ] || { cat "$work/demo.log"; echo "the windowed demo failed in mode $mode ($status)"; exit 1; }
  [ -s "$work/window-$mode.png" ] || { echo "the windowed demo wrote no screenshot in mode $mode"; exit 1; }
done
cp "$work/window-1.png" "$shot"
echo "screenshot: $shot"
