# shellcheck shell=bash
# Sourced by the real-window tests: an Xvfb of the test's own on a display number no other server
# holds, and the CTest skip (exit 77) where there can be none.
#   kv_skip REASON                    prints "SKIPPED: REASON" and exits 77.
#   kv_need_xvfb [xdotool]            skips unless Xvfb (and xdotool, where named) is installed.
#   kv_free_display FIRST [COUNT]     prints the first of COUNT (default 54) display numbers from
#                                     FIRST that no server holds (":N"); non-zero when none is free.
#   kv_start_xvfb LOG [FIRST [SIZE]]  starts Xvfb on the first free display from FIRST (default 87;
#                                     tests that may run at the same time start apart) that comes
#                                     up, with a screen of SIZE (default 1280x960), its output in
#                                     LOG; sets xvfb_pid and exports DISPLAY (and SDL's X11
#                                     driver). Non-zero when no server could be started.
#   kv_xvfb_or_skip LOG [FIRST [SIZE]] as kv_start_xvfb, skipping where it fails.
#   kv_stop_xvfb                      ends the server kv_start_xvfb started, if it runs.
#   kv_wait_for_window NAME PID TRIES waits up to TRIES tenths of a second for a window whose name
#                                     matches NAME, and then for it to be mapped; sets window.
#                                     Returns 1 when process PID ends first, 2 when none appears.
# A display is up once it answers xdotool, or where xdotool is missing, once its socket exists.
# A test that sources this sets xvfb_pid= first and calls kv_stop_xvfb from its EXIT trap.

kv_skip() {
  echo "SKIPPED: $*"
  exit 77
}

kv_need_xvfb() {
  command -v Xvfb >/dev/null || kv_skip "Xvfb is not installed (tools/setup.sh installs xvfb)"
  if [ "${1-}" = xdotool ]; then
    command -v xdotool >/dev/null || kv_skip "xdotool is not installed (tools/setup.sh installs it)"
  fi
  return 0
}

kv_display_held() {
  [ -e "/tmp/.X$1-lock" ] || [ -e "/tmp/.X11-unix/X$1" ]
}

kv_free_display() {
  local first=$1 count=${2:-54} n
  for n in $(seq "$first" $((first + count - 1))); do
    kv_display_held "$n" || { echo ":$n"; return 0; }
  done
  return 1
}

kv_xvfb_up() {
  if command -v xdotool >/dev/null; then
    DISPLAY=":$1" xdotool getdisplaygeometry >/dev/null 2>&1
  else
    [ -e "/tmp/.X11-unix/X$1" ]
  fi
}

kv_start_xvfb() {
  local log=$1 first=${2:-87} size=${3:-1280x960} n candidate=
  xvfb_pid=
  for n in $(seq "$first" $((first + 53))); do
    kv_display_held "$n" && continue
    Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp >"$log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
      kv_xvfb_up "$n" && { candidate=":$n"; break; }
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$candidate" ] && break
    kv_stop_xvfb
  done
  [ -n "$candidate" ] || return 1
  export DISPLAY=$candidate
  export SDL_VIDEODRIVER=x11
}

kv_xvfb_or_skip() {
  kv_start_xvfb "$@" || kv_skip "no Xvfb display could be started: $(tail -1 "$1" 2>/dev/null)"
}

kv_stop_xvfb() {
  if [ -n "${xvfb_pid-}" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  xvfb_pid=
}

kv_wait_for_window() {
  local name=$1 pid=$2 tries=$3
  window=
  for _ in $(seq "$tries"); do
    window=$(xdotool search --name "$name" 2>/dev/null | head -1)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  [ -n "$window" ] || return 2
  # Until the window is mapped and has drawn itself, input may land nowhere.
  xdotool search --sync --onlyvisible --name "$name" >/dev/null 2>&1
  return 0
}
