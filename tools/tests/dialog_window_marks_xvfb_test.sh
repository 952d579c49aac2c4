#!/usr/bin/env bash
# lumvero --dialog in a real window under Xvfb, read from the window's own pixels:
#   focus-marks  Tab to the category list and to the effect list, and the arrows in them: the
#                item the arrows move from shows the dotted focus mark (every other pixel of its
#                outline, nothing else) while its list has the focus, and loses it with the focus.
#   fonts-link   "Need more fonts?" where no program opens web addresses: the box that says so
#                holds the address, selected, and Ctrl+C puts it on the desktop's clipboard.
# Each step waits for what it needs (polling with a generous bound). Exits 77 (skipped) where
# Xvfb, xdotool or ImageMagick (or, for fonts-link, xclip) is missing or no display starts.
#   dialog_window_marks_xvfb_test.sh MODE LUMVERO DIALOGSHOTS
set -uo pipefail
mode=${1:?usage: dialog_window_marks_xvfb_test.sh focus-marks|fonts-link LUMVERO DIALOGSHOTS}
lumvero=${2:?usage: dialog_window_marks_xvfb_test.sh MODE LUMVERO DIALOGSHOTS}
shots=${3:?usage: dialog_window_marks_xvfb_test.sh MODE LUMVERO DIALOGSHOTS}
. "$(dirname "$0")/kv_xvfb.sh"
fail() { kv_fail "$@"; }

work=$(mktemp -d)
xvfb_pid=
run_pid=
trap kv_end_run EXIT
export KV_REGISTRY_DIR=$work/registry
unset KV_UI_DISPLAY

kv_need_xvfb xdotool
command -v import >/dev/null && command -v convert >/dev/null || kv_skip "ImageMagick is not installed (tools/setup.sh installs it)"
[ "$mode" = fonts-link ] && { command -v xclip >/dev/null || kv_skip "xclip is not installed (tools/setup.sh installs it)"; }

# Where the dialog's parts lie in the window (the window shows the layer's whole screen 1:1).
positions=$("$shots" positions) || fail "KvDialogShots cannot tell the positions"
at() { printf '%s\n' "$positions" | awk -v k="$1" '$1 == k { print $2, $3 }'; }
item() { printf '%s\n' "$positions" | awk -v l="$1" -v i="$2" '$1 == "item" && $2 == l && $3 == i { print $4, $5, $6, $7 }'; }
list() { printf '%s\n' "$positions" | awk -v l="$1" '$1 == "list" && $2 == l { print $3, $4, $5, $6 }'; }

kv_xvfb_or_skip "$work/xvfb.log" 87
"$(dirname "$lumvero")/KvSampleImage" "$work/in.png" 240 160 >/dev/null 2>&1 || fail "no sample image"

# Opens the dialog (extra environment as arguments) and waits until it shows its applied look.
open_dialog() {
  : >"$work/trace"
  env KV_UI_TRACE="$work/trace" "$@" "$lumvero" --text "Start" --dialog "$work/in.png" "$work/out.png" \
    >"$work/run.log" 2>&1 &
  run_pid=$!
  kv_wait_for_window "^Lumvero$" "$run_pid" 300 || fail "the dialog's window did not appear"
  kv_wait_for_trace "$work/trace" 'present.* applied' "$run_pid" || fail "the dialog never showed its look"
}

# Ends the run with Escape and checks that it was cancelled.
cancel_dialog() {
  xdotool key --window "$window" Escape
  kv_wait_for_exit "$run_pid" || fail "Escape did not end the dialog"
  run_pid=
  [ "$status" -eq 2 ] || fail "Escape: lumvero exited $status"
}

# The window's picture, as PPM (one file per name).
grab() { import -window "$window" "$work/$1.ppm" 2>/dev/null; }
# The pixels in which two pictures differ inside the rectangle "L T R B", as "x y" lines in window
# coordinates.
differing() {
  local l t r b
  read -r l t r b <<<"$3"
  convert "$work/$1.ppm" "$work/$2.ppm" -compose difference -composite -crop "$((r - l))x$((b - t))+$l+$t" \
    +repage txt:- 2>/dev/null | awk -F'[,: ]+' -v l="$l" -v t="$t" 'NR > 1 && $0 !~ /#000000/ { print $1 + l, $2 + t }'
}
# Grabs the window as NAME until it differs from BEFORE inside the rectangle, and then until two
# grabs in a row agree there (the list has drawn all it will).
grab_changed() {
  local name=$1 before=$2 area=$3
  changed() { grab "$name" && [ -n "$(differing "$before" "$name" "$area")" ]; }
  kv_wait_until "$run_pid" changed || return 1
  settled() {
    cp "$work/$name.ppm" "$work/$name-last.ppm"
    grab "$name" && [ -z "$(differing "$name-last" "$name" "$area")" ]
  }
  kv_wait_until "$run_pid" settled
}

# The dotted focus mark of item "L T R B" is what tells pictures A and B apart inside the list
# "L T R B": every differing pixel lies on the item's outline, about every other pixel of it.
expect_mark() {
  local a=$1 b=$2 list=$3 item=$4 what=$5
  differing "$a" "$b" "$list" >"$work/diff"
  awk -v box="$item" -v what="$what" '
    BEGIN { split(box, r, " "); l = r[1]; t = r[2]; rr = r[3] - 1; bb = r[4] - 1 }
    { on = ($1 >= l && $1 <= rr && $2 >= t && $2 <= bb) && ($1 == l || $1 == rr || $2 == t || $2 == bb)
      if (on) marked++; else { off++; if (off <= 5) stray = stray " " $1 "," $2 } }
    END { outline = 2 * (rr - l + 1) + 2 * (bb - t + 1) - 4
      if (off > 0) { printf "%s: %d changed pixels off the item outline:%s\n", what, off, stray; exit 1 }
      if (marked < outline / 2 - 4) { printf "%s: %d of the outline'"'"'s %d pixels marked\n", what, marked, outline; exit 1 }
    }' "$work/diff" || fail "no focus mark as the window shows it"
}

case "$mode" in
focus-marks)
  categories=$(list 1027) effects=$(list 1013)
  [ -n "$categories" ] && [ -n "$effects" ] && [ -n "$(item 1013 1)" ] && [ -n "$(item 1027 1)" ] ||
    fail "no lists to look at: $positions"
  open_dialog
  grab start
  # Tab from the headline to the category list: its selected first item is marked.
  xdotool key --window "$window" Tab Tab Tab Tab Tab Tab
  grab_changed categories start "$categories" || fail "Tab to the category list changed nothing in it"
  expect_mark start categories "$categories" "$(item 1027 0)" "the category list, tabbed to"
  # On to the effect list: the mark goes over with the focus.
  xdotool key --window "$window" Tab
  grab_changed effects categories "$effects" || fail "Tab to the effect list changed nothing in it"
  expect_mark categories effects "$categories" "$(item 1027 0)" "the category list, left"
  expect_mark categories effects "$effects" "$(item 1013 0)" "the effect list, tabbed to"
  # Down to the second effect, then Tab to OK: what leaves with the focus is the mark on it.
  xdotool key --window "$window" Down
  grab_changed moved effects "$effects" || fail "Down in the effect list changed nothing in it"
  xdotool key --window "$window" Tab
  grab_changed left moved "$effects" || fail "Tab from the effect list changed nothing in it"
  expect_mark left moved "$effects" "$(item 1013 1)" "the effect list, after Down"
  # Back to the category list, Down to its second item, and away: the mark was on that item.
  xdotool key --window "$window" shift+Tab shift+Tab
  grab_changed back left "$categories" || fail "Shift+Tab to the category list changed nothing in it"
  xdotool key --window "$window" Down
  grab_changed down back "$categories" || fail "Down in the category list changed nothing in it"
  xdotool key --window "$window" Tab
  grab_changed away down "$categories" || fail "Tab from the category list changed nothing in it"
  expect_mark away down "$categories" "$(item 1027 1)" "the category list, after Down"
  cancel_dialog
  echo "ok: both lists mark their item in the window, tabbed to and after the arrows"
  ;;
fonts-link)
  address=https://www.brindlemoor.example/Resources/Res_MyFonts.shtml
  mkdir -p "$work/no-programs"
  # No opener on PATH and no ".htm" command in the fresh settings.
  open_dialog PATH="$work/no-programs"
  xdotool mousemove --window "$window" $(at fontslink) click 1
  # Ctrl+C copies the address once the box is up (before it, the headline's "Start").
  copied() {
    xdotool key --window "$window" ctrl+c
    [ "$(timeout 5 xclip -o -selection clipboard 2>/dev/null)" = "$address" ]
  }
  kv_wait_until "$run_pid" copied || fail "the address never reached the clipboard (it holds \"$(timeout 5 xclip -o -selection clipboard 2>/dev/null)\")"
  # Enter closes the box and leaves the dialog: Escape then cancels it.
  xdotool key --window "$window" Return
  cancel_dialog
  echo "ok: the box gave $address to the desktop's clipboard"
  ;;
*) fail "unknown mode $mode" ;;
esac
exit 0
