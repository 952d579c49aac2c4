#!/usr/bin/env bash
# lumvero --dialog when its display fails under it. Each CASE is one fault:
#   no-server      DISPLAY names a server that is not there, SDL_VIDEODRIVER unset: status 1 at
#                  once, one line;
#   window-closed  another client destroys the dialog's window (xdotool windowclose): a closed
#                  dialog, status 2, one line, no raw X error;
#   client-killed  the server drops the program (xdotool windowkill),
#   server-killed  the server ends, and
#   lost-at-N      the server goes away at the program's request N while the window is being
#                  made (a relay, x_cut_relay.py, hands the connection on to the test's Xvfb and
#                  drops it there; 0 is the first request after the connection's setup): status
#                  1 within seconds, one line that says the display was lost, no OUTPUT, no
#                  temporary file, the settings as they were;
#   frozen-SIG     the server stopped (SIGSTOP) and SIGTERM, SIGINT or SIGHUP sent to the
#                  program, and
#   signal-SIG     the signal with the server answering: status 2 within 5 s, one line that
#                  says the run was cancelled, no OUTPUT, no temporary file, the settings as
#                  they were.
# A hang fails the case after 10 s. Exits 77 (skipped) where Xvfb or xdotool (or, for lost-at-N,
# python3) is missing or no display starts.
#   dialog_display_faults_test.sh LUMVERO SAMPLEIMAGE CASE
set -uo pipefail
lumvero=${1:?usage: dialog_display_faults_test.sh LUMVERO SAMPLEIMAGE CASE}
sample=${2:?usage: dialog_display_faults_test.sh LUMVERO SAMPLEIMAGE CASE}
case_=${3:?usage: dialog_display_faults_test.sh LUMVERO SAMPLEIMAGE CASE}
. "$(dirname "$0")/kv_xvfb.sh"
kv_case=$case_
fail() { kv_fail "$@"; }

work=$(mktemp -d)
xvfb_pid=
run_pid=
relay_pid=
cleanup() {
  [ -n "$run_pid" ] && kill -9 "$run_pid" 2>/dev/null
  [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null
  # A stopped server ends only once it runs again.
  [ -n "$xvfb_pid" ] && kill -CONT "$xvfb_pid" 2>/dev/null
  kv_stop_xvfb
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export KV_REGISTRY_DIR=$work/registry
export SOURCE_DATE_EPOCH=0
export TMPDIR=$work/tmp
export KV_UI_TRACE=$work/trace
mkdir -p "$TMPDIR" "$work/images"
unset KV_UI_DISPLAY
"$sample" "$work/images/in.png" 120 80 >/dev/null 2>&1 || fail "no sample image"
out=$work/images/out.png

# Starts lumvero with the dialog in the background (the headline "Start" unless look is set).
look=(--text "Start")
start() {
  "$@" "$lumvero" "${look[@]}" --dialog "$work/images/in.png" "$out" >"$work/run.log" 2>&1 &
  run_pid=$!
  started=$(date +%s%N)
}
# Waits at least 10 s for it to end (kv_wait_until counts whole seconds, so a bound of 11); sets
# status and seconds (since start or since the fault).
finish() {
  local kv_wait_bound=11
  if ! kv_wait_for_exit "$run_pid"; then
    kill -9 "$run_pid"
    wait "$run_pid" 2>/dev/null
    run_pid=
    fail "lumvero still ran 10 s later"
  fi
  run_pid=
  seconds=$((($(date +%s%N) - started) / 1000000000))
}
# One line of lumvero's own, nothing written, no temporary file left.
check_quiet_end() {
  [ "$(wc -l <"$work/run.log")" -eq 1 ] || fail "not one line on standard error"
  grep -q '^lumvero: ' "$work/run.log" || fail "the line is not lumvero's"
  grep -q 'X Error\|XIO' "$work/run.log" && fail "Xlib's own report on standard error"
  [ -e "$out" ] && fail "OUTPUT was written"
  [ -z "$(ls -A "$TMPDIR")" ] || fail "left in TMPDIR: $(ls -A "$TMPDIR")"
  [ "$(ls -A "$work/images")" = in.png ] || fail "left beside OUTPUT: $(ls -A "$work/images")"
}

if [ "$case_" = no-server ]; then
  display=$(kv_free_display 211) || kv_skip "no free display number"
  start env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR DISPLAY="$display"
  finish
  [ "$status" -eq 1 ] || fail "exited $status"
  [ "$seconds" -le 3 ] || fail "took $seconds s"
  check_quiet_end
  grep -q "display" "$work/run.log" || fail "the line does not say why"
  echo "ok: $(cat "$work/run.log")"
  exit 0
fi

kv_need_xvfb xdotool
kv_xvfb_or_skip "$work/xvfb.log" 195 800x600

# The settings a failed run must leave as they were.
"$lumvero" --text "Before" "$work/images/in.png" "$work/before.png" >/dev/null 2>&1 || fail "the first run failed"
rm -f "$work/before.png"
cp -r "$KV_REGISTRY_DIR" "$work/registry-before"

if [[ $case_ == lost-at-* ]]; then
  python=$(command -v /usr/bin/python3 || command -v python3) || kv_skip "python3 is not installed"
  cut=${case_#lost-at-}
  upstream=/tmp/.X11-unix/X${DISPLAY#:}
  "$python" "$(dirname "$0")/x_cut_relay.py" "$upstream" 231 "$cut" 60 >"$work/relay.out" 2>"$work/relay.log" &
  relay_pid=$!
  # The relay names its display once it listens.
  kv_wait_until "$relay_pid" test -s "$work/relay.out"
  relayed=$(head -1 "$work/relay.out")
  [ -n "$relayed" ] || kv_skip "the relay did not start: $(tail -1 "$work/relay.log")"
  start env DISPLAY="$relayed"
  finish
  grep -q "closed after $cut requests" "$work/relay.log" || fail "the relay did not drop the connection at request $cut"
  [ "$seconds" -le 3 ] || fail "took $seconds s"
  check_quiet_end
  [ "$status" -eq 1 ] || fail "exited $status"
  grep -q "display was lost while the dialog was open" "$work/run.log" ||
    fail "the line does not say the display was lost"
  diff -r "$work/registry-before" "$KV_REGISTRY_DIR" >/dev/null || fail "the settings changed"
  echo "ok: $(cat "$work/run.log")"
  exit 0
fi

# Signals: the settings must stay as they were, so the run sets no look of its own; and SIGINT
# is not left ignored, as the shell leaves it for a program it starts in the background.
if [[ $case_ == frozen-* || $case_ == signal-* ]]; then
  look=()
  start env --default-signal=INT
else
  start env
fi
kv_wait_for_window "^Lumvero$" "$run_pid" || case $? in
  1) fail "lumvero ended before its window appeared" ;;
  *) fail "the dialog's window did not appear" ;;
esac
# The dialog painted, its first look applied, and in its loop.
kv_wait_for_trace "$KV_UI_TRACE" '^present.* applied' "$run_pid" || fail "the dialog did not show its look"

started=$(date +%s%N)
case $case_ in
  window-closed) xdotool windowclose "$window" ;;
  client-killed) xdotool windowkill "$window" ;;
  server-killed) kv_stop_xvfb ;;
  frozen-*) kill -STOP "$xvfb_pid"; sleep 0.5; kill -"${case_#frozen-}" "$run_pid" ;;
  signal-*) kill -"${case_#signal-}" "$run_pid" ;;
  *) fail "no such case" ;;
esac
finish
if [[ $case_ == frozen-* || $case_ == signal-* ]]; then
  [ "$seconds" -le 5 ] || fail "ended $seconds s after the signal"
  check_quiet_end
  [ "$status" -eq 2 ] || fail "exited $status"
  grep -q "cancelled" "$work/run.log" || fail "the line does not say the run was cancelled"
  diff -r "$work/registry-before" "$KV_REGISTRY_DIR" >/dev/null || fail "the settings changed"
  echo "ok: $(cat "$work/run.log")"
  exit 0
fi
[ "$seconds" -le 3 ] || fail "ended $seconds s after the fault"
check_quiet_end
if [ "$case_" = window-closed ]; then
  [ "$status" -eq 2 ] || fail "exited $status"
  grep -q "cancelled" "$work/run.log" || fail "the line does not say the dialog was cancelled"
else
  [ "$status" -eq 1 ] || fail "exited $status"
  grep -q "display was lost" "$work/run.log" || fail "the line does not say the display was lost"
  diff -r "$work/registry-before" "$KV_REGISTRY_DIR" >/dev/null || fail "the settings changed"
fi
echo "ok: $(cat "$work/run.log")"
exit 0
