# Sourced by the real-window tests: starts an Xvfb of the test's own on a display number no
# other server holds. kv_start_xvfb LOGFILE sets xvfb_pid and exports DISPLAY (and SDL's X11
# driver); it answers non-zero when no server could be started.
kv_start_xvfb() {
  local log=$1 n candidate=
  xvfb_pid=
  for n in $(seq 87 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x960x24 -nolisten tcp >"$log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
      DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1 && { candidate=":$n"; break; }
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
