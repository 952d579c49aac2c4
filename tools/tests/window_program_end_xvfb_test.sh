#!/usr/bin/env bash
# A program with a real window under an Xvfb of its own ends when it is told to, whatever its
# display does. Each CASE is one way of telling it:
#   TERM, INT, HUP   the signal, with the server answering;
#   frozen-TERM      the server stopped (SIGSTOP), then SIGTERM;
#   closed           another client closes the window (xdotool windowclose): the program ends
#                    with status 0.
# The program must be gone within 5 s (a program still there is told with the processor time it
# took over one more second: one that spins takes all of it). Exits 77 (skipped) where Xvfb or xdotool is missing, no display starts
# or the program can open no window there (status 3).
#   window_program_end_xvfb_test.sh CASE WINDOW_NAME PROGRAM [ARGS...]
set -uo pipefail
case_=${1:?usage: window_program_end_xvfb_test.sh CASE WINDOW_NAME PROGRAM [ARGS...]}
name=${2:?usage: window_program_end_xvfb_test.sh CASE WINDOW_NAME PROGRAM [ARGS...]}
shift 2
[ $# -gt 0 ] || { echo "usage: window_program_end_xvfb_test.sh CASE WINDOW_NAME PROGRAM [ARGS...]"; exit 2; }
. "$(dirname "$0")/kv_xvfb.sh"
kv_need_xvfb xdotool

work=$(mktemp -d)
xvfb_pid=
run_pid=
cleanup() {
  [ -n "$run_pid" ] && kill -9 "$run_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill -CONT "$xvfb_pid" 2>/dev/null
  kv_stop_xvfb
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
kv_case=$case_
fail() { kv_fail "$@"; }

kv_xvfb_or_skip "$work/xvfb.log" 251 1024x768
cd "$work" || exit 1
# SIGINT is not left ignored, as the shell leaves it for a program it starts in the background.
trace=$work/trace
KV_UI_TRACE=$trace env --default-signal=INT "$@" >"$work/run.log" 2>&1 &
run_pid=$!
kv_wait_for_window "$name" "$run_pid" || case $? in
  1)
    wait "$run_pid"; status=$?; run_pid=
    [ "$status" -eq 3 ] && { cat "$work/run.log"; kv_skip "no real window on $DISPLAY"; }
    fail "ended before its window appeared ($status)" ;;
  *) fail "its window did not appear" ;;
esac
# Shown once painted, and in its loop.
kv_wait_for_trace "$trace" '^present' "$run_pid" || fail "its window showed nothing"

case $case_ in
  TERM | INT | HUP) kill -"$case_" "$run_pid" ;;
  frozen-TERM) kill -STOP "$xvfb_pid"; sleep 0.5; kill -TERM "$run_pid" ;;
  closed) xdotool windowclose "$window" ;;
  *) fail "no such case" ;;
esac
# Gone within 5 s: kv_wait_until counts whole seconds, so a bound of 6 waits at least 5.
ended_in_time() {
  local kv_wait_bound=6
  kv_wait_until "" kv_ended "$run_pid"
}
if ! ended_in_time; then
  ticks=$(awk '{print $14 + $15}' "/proc/$run_pid/stat")
  sleep 1
  spun=$(($(awk '{print $14 + $15}' "/proc/$run_pid/stat") - ticks))
  fail "still running 5 s later, using $spun of $(getconf CLK_TCK) ticks of processor time a second"
fi
wait "$run_pid"; status=$?
run_pid=
[ "$case_" = closed ] && { [ "$status" -eq 0 ] || fail "exited $status"; }
echo "ok: ended with status $status"
