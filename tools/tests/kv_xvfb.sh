# Sourced by the real-window tests: starts an Xvfb of the test's own on a display number no
# other server holds. kv_start_xvfb LOGFILE [FIRST [SIZE]] tries the 54 display numbers from
# FIRST (default 87; tests that may run at the same time start apart) with a screen of SIZE
# (default 1280x960), sets xvfb_pid and exports DISPLAY (and SDL's X11 driver); it answers
# non-zero when no server could be started. A display is up once it answers xdotool, or where
# xdotool is missing, once its socket exists.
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
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp >"$log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
      kv_xvfb_up "$n" && { candidate=":$n"; break; }
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$candidate" ] && break
    kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=
  done
  [ -n "$candidate" ] || return 1
  export DISPLAY=$candidate
  export SDL_VIDEODRIVER=x11
}
