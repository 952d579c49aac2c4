#!/usr/bin/env bash
# Compose-key input in lumvero --dialog under Xvfb: Multi_key, apostrophe, e typed into the
# headline is "é" in the look stored with OK (0xE9 in the settings' code page), in a first run
# and in a second one that finds the input method's kept Compose table. Where the user may keep
# one (not the superuser: there the runs are made as "nobody" where that can be done), the
# table is kept in the folder beside the font name cache. Exits 77 (skipped) where Xvfb or
# xdotool is missing or no display starts.
#   dialog_compose_xvfb_test.sh LUMVERO DIALOGSHOTS
set -uo pipefail
lumvero=${1:?usage: dialog_compose_xvfb_test.sh LUMVERO DIALOGSHOTS}
shots=${2:?usage: dialog_compose_xvfb_test.sh LUMVERO DIALOGSHOTS}
. "$(dirname "$0")/kv_xvfb.sh"
fail() { kv_fail "$@"; }

kv_need_xvfb xdotool
work=$(mktemp -d)
chmod 755 "$work"
xvfb_pid=
run_pid=
trap kv_end_run EXIT
export SOURCE_DATE_EPOCH=0
unset KV_UI_DISPLAY XCOMPOSECACHE XCOMPOSEFILE XMODIFIERS
# The UTF-8 locale's Compose table, whatever the caller's locale is.
export LC_ALL=C.UTF-8

positions=$("$shots" positions) || fail "KvDialogShots cannot tell the positions"
headline=$(printf '%s\n' "$positions" | awk '$1 == "headline" { print $2, $3 }')
ok=$(printf '%s\n' "$positions" | awk '$1 == "ok" { print $2, $3 }')
[ -n "$headline" ] && [ -n "$ok" ] || fail "no headline or OK position: $positions"

command -v xmodmap >/dev/null || kv_skip "xmodmap is not installed (tools/setup.sh installs x11-xserver-utils)"
kv_xvfb_or_skip "$work/xvfb.log" 120
# The server's keymap has no Multi_key: bound to a keycode of its own, the key reads as Multi_key
# however late the program takes it (kv_xvfb.sh, "Keys").
kv_bind_keysyms Multi_key || fail "Multi_key could not be bound to a keycode"
"$(dirname "$lumvero")/KvSampleImage" "$work/in.png" 120 80 >/dev/null 2>&1 || fail "no sample image"

# The superuser has no cache folder of its own in Xlib: the runs are made as "nobody" there, in
# folders that user may write, so that the kept table is made and read.
as_user=()
keeps=1
if [ "$(id -u)" -eq 0 ]; then
  if command -v setpriv >/dev/null && setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    mkdir -p "$work/user"
    chown 65534:65534 "$work/user" "$work/in.png"
  else
    keeps=
    echo "note: setpriv cannot run as nobody here: the runs are the caller's, and the kept Compose table is not checked"
  fi
fi
# Nobody must reach the program, the plug-in and the data beside it: a build inside a folder only
# its owner may enter (a home of mode 0700) is run from a copy in the test's own folder.
if [ ${#as_user[@]} -gt 0 ]; then
  if reachable=$(kv_program_for_user "$lumvero" "$work/bin"); then
    [ "$reachable" = "$lumvero" ] || echo "note: nobody cannot reach the build in $(dirname "$lumvero"): the runs are made from a copy in $work/bin"
    lumvero=$reachable
  else
    echo "note: nobody cannot reach the build in $(dirname "$lumvero") nor a copy in $work: the runs are the caller's, and the kept Compose table is not checked"
    as_user=()
    keeps=
  fi
fi
mkdir -p "$work/user"
export HOME=$work/user
export KV_REGISTRY_DIR=$work/user/registry
export KV_FONT_NAME_CACHE=$work/user/cache/font-names
compose=$KV_FONT_NAME_CACHE.compose
trace=$work/trace

# Types "X", then é by the Compose key, into the headline and presses OK: once the dialog shows
# its first applied look (typing before it would race the first apply), and once the click has
# given the headline the focus.
compose_run() {
  rm -rf "$KV_REGISTRY_DIR"
  : >"$trace"
  chmod 666 "$trace"
  KV_UI_TRACE=$trace "${as_user[@]}" "$lumvero" --text "Start" --dialog "$work/in.png" "$work/user/out-$1.png" \
    >"$work/run.log" 2>&1 &
  run_pid=$!
  kv_wait_for_window "^Lumvero$" "$run_pid" || fail "run $1: the dialog's window did not appear"
  kv_wait_for_trace "$trace" '^present.* applied' "$run_pid" || fail "run $1: the dialog did not show its look"
  xdotool mousemove --window "$window" $headline click 1
  kv_wait_for_focus "$trace" $headline "$run_pid" || fail "run $1: the headline did not take the focus"
  # The program is held while the keys are sent, and takes them once let go on: as late as a
  # loaded machine or a first run may make it.
  kill -STOP "$run_pid"
  xdotool key --window "$window" End shift+Home
  xdotool type --window "$window" --delay 60 "X"
  xdotool key --window "$window" --delay 100 Multi_key apostrophe e
  kill -CONT "$run_pid"
  xdotool mousemove --window "$window" $ok click 1
  kv_wait_for_exit "$run_pid" || fail "run $1: lumvero did not end after OK"
  run_pid=
  [ "$status" -eq 0 ] || fail "run $1: lumvero exited $status"
  # "Current Text" is kept as hex bytes with its terminating zero.
  stored=$(grep -a '^V =Current%20Text ' "$KV_REGISTRY_DIR/HKEY_CURRENT_USER.kvreg" | awk '{ print $4 }')
  [ "$stored" = "58e900" ] || fail "run $1: the headline stored is \"$stored\", not X and e acute (58e900)"
}

compose_run 1
if [ -n "$keeps" ]; then
  [ -n "$(ls -A "$compose" 2>/dev/null)" ] || fail "the Compose table was not kept in $compose"
fi
compose_run 2
echo "ok: Compose input in the headline${keeps:+, the table kept in the cache folder and read again}"
exit 0
