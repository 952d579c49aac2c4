#!/usr/bin/env bash
# lumvero --dialog when its display fails under it. Each CASE is one fault:
#   no-server      DISPLAY names a server that is not there, SDL_VIDEODRIVER unset: status 1 at
#                  once, one line;
#   window-closed  another client destroys the dialog's window (xdotool windowclose): a closed
#                  dialog, status 2, one line, no raw X error;
#   client-killed  the server drops the program (xdotool windowkill), and
#   server-killed  the server ends: status 1 within seconds, one line that says the display was
#                  lost, no OUTPUT, no temporary file, the settings as they were.
# A hang fails the case after 10 s. Exits 77 (skipped) where Xvfb or xdotool is missing or no
# display starts.
#   dialog_display_faults_test.sh LUMVERO SAMPLEIMAGE CASE
set -uo pipefail
lumvero=${1:?usage: dialog_display_faults_test.sh LUMVERO SAMPLEIMAGE CASE}
sample=${2:?usage: dialog_display_faults_test.sh LUMVERO SAMPLEIMAGE CASE}
case_=${3:?usage: dialog_display_faults_test.sh LUMVERO SAMPLEIMAGE CASE}
. "$(dirname "$0")/kv_xvfb.sh"
fail() { echo "FAILED ($case_): $*"; [ -f "$work/run.log" ] && cat "$work/run.log"; exit 1; }

work=$(mktemp -d)
xvfb_pid=
run_pid=
cleanup() {
  [ -n "$run_pid" ] && kill -9 "$run_pid" 2>/dev/null
  kv_stop_xvfb
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export KV_REGISTRY_DIR=$work/registry
export SOURCE_DATE_EPOCH=0
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR" "$work/images"
unset KV_UI_DISPLAY
"$sample" "$work/images/in.png" 120 80 >/dev/null 2>&1 || fail "no sample image"
out=$work/images/out.png

# Starts lumvero with the dialog in the background.
start() {
  "$@" "$lumvero" --text "Start" --dialog "$work/images/in.png" "$out" >"$work/run.log" 2>&1 &
  run_pid=$!
  started=$(date +%s%N)
}
# Waits up to 10 s for it to end; sets status and seconds (since start or since the fault).
finish() {
  for _ in $(seq 100); do
    kill -0 "$run_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$run_pid" 2>/dev/null; then
    kill -9 "$run_pid"
    wait "$run_pid" 2>/dev/null
    run_pid=
    fail "lumvero still ran 10 s later"
  fi
  wait "$run_pid"; status=$?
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

start env
kv_wait_for_window "^Lumvero$" "$run_pid" 100 || case $? in
  1) fail "lumvero ended before its window appeared" ;;
  *) fail "the dialog's window did not appear" ;;
esac
sleep 1  # the dialog painted and in its loop

started=$(date +%s%N)
case $case_ in
  window-closed) xdotool windowclose "$window" ;;
  client-killed) xdotool windowkill "$window" ;;
  server-killed) kv_stop_xvfb ;;
  *) fail "no such case" ;;
esac
finish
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
