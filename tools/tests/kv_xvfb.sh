# shellcheck shell=bash
# Sourced by the real-window tests: an Xvfb of the test's own on a display number no other server
# holds, the CTest skip (exit 77) where there can be none, and the waits every step takes.
#   kv_skip REASON                    prints "SKIPPED: REASON" and exits 77.
#   kv_need_xvfb [xdotool]            skips unless Xvfb (and xdotool, where named) is installed.
#   kv_free_display FIRST [COUNT]     prints the first of COUNT (default 54) display numbers from
#                                     FIRST that no server holds (":N"); non-zero when none is free.
#   kv_start_xvfb LOG [FIRST [SIZE]]  starts Xvfb with a screen of SIZE (default 1280x960), its
#                                     output in LOG, and waits until it answers (a server that
#                                     keeps its clients when the last one leaves); sets xvfb_pid and
#                                     exports DISPLAY (and SDL's X11 driver). Non-zero when no
#                                     server could be started. The server takes the first display
#                                     number that no other holds itself (-displayfd), so that two
#                                     tests started at once, of this checkout or another, never
#                                     share one (FIRST, which callers may still give, is unused).
#   kv_xvfb_or_skip LOG [FIRST [SIZE]] as kv_start_xvfb, skipping where it fails.
#   kv_stop_xvfb                      ends the server kv_start_xvfb started, if it runs.
#   kv_bind_keysyms KEYSYM...         gives each keysym (a name, or "U" and the character's code
#                                     in hex) a keycode of its own on the display, one of those
#                                     the keymap leaves empty (the same ones at each call): see
#                                     "Keys" below. Non-zero when xmodmap is missing or the keycodes
#                                     run out.
#   kv_text_keysyms TEXT              the keysyms ("U" and hex) of TEXT's characters beyond ASCII.
#   kv_program_for_user PROGRAM DIR   where the runs are made as another user (the setpriv
#                                     command in the array as_user), prints the lumvero to run:
#                                     PROGRAM, where that user reaches it and the plug-in and data
#                                     beside it, or else a copy of them made in DIR (a build inside
#                                     a folder only its owner may enter is out of its reach).
#                                     Non-zero, printing nothing, when neither can be reached.
#   kv_end_run                        the EXIT trap of a test that keeps its files in $work and
#                                     the program it runs in $run_pid: the program and the server
#                                     ended, the folder removed.
#   kv_fail MESSAGE...                a test's failure: "FAILED: MESSAGE" ("FAILED (CASE): ..."
#                                     where the test set kv_case to the case it runs), then the
#                                     program's output ($work/run.log) and the last 40 events of
#                                     its start-up trace ($work/trace, the lines of each frame
#                                     shown left out) where there are any; exits 1.
# A display is up once it answers xdotool, or where xdotool is missing, once its socket exists.
# A test that sources this sets xvfb_pid= first and calls kv_stop_xvfb from its EXIT trap
# (kv_end_run does, for a test that needs nothing else of its trap).
#
# Waits. A window test never sleeps for a fixed time before a step: on a loaded machine the
# program may take many times longer than on an idle one. It waits for what the step needs, each
# wait looking every tenth of a second up to one generous bound, kv_wait_seconds (KV_WAIT_SECONDS,
# default 120), so that load makes a run slower and not red. Input that xdotool has sent is taken
# in order: a step needs a wait only for what the program does of its own accord (mapping and
# painting its window, timers, its end). The program's start-up trace tells what it did: start
# it with KV_UI_TRACE=FILE (see README, "The dialog"). Each returns 1 when process PID ends first
# and 2 when the bound passes first; the common order of a test is
#     KV_UI_TRACE=$trace PROGRAM ... & pid=$!
#     kv_wait_for_window NAME "$pid" || fail ...          the window mapped (sets window)
#     kv_wait_for_trace "$trace" '^present' "$pid" || ... and shown once painted
#     xdotool ... (clicks, keys)
#     kv_wait_for_exit "$pid" || fail ...; [ "$status" -eq 0 ] ...
#   kv_wait_until PID COMMAND...      runs COMMAND until it succeeds (PID empty: no process to watch).
#   kv_wait_for_window NAME PID       a window whose name matches NAME (xdotool search --name), and
#                                     that window mapped: sets window.
#   kv_wait_for_trace FILE ERE PID    an event of the trace FILE (a line less its time) that
#                                     matches the extended regular expression ERE, e.g.
#                                     '^present.* applied' (the dialog's first look shown).
#   kv_wait_for_focus FILE X Y PID    the keyboard focus, as the trace's last "focus" line tells it,
#                                     on the control that holds screen point X Y.
#   kv_wait_for_exit PID              the process's end: sets status to its exit status; 2 when it
#                                     still runs at the bound.
#
# Keys. xdotool sends a character or key that the server's keymap lacks (Multi_key, "é", "東" in
# the default keymap) by binding it to a spare keycode for a moment and binding it back at once.
# A program reads the keycode only when it takes the event, and looks it up in the keymap as it
# is then: a program still busy when xdotool has moved on (a loaded machine, a first run that
# builds a cache) finds the keycode bound to the next character or to nothing, and loses or
# changes the key. A test that types such keys binds them first, before the program starts, with
# kv_bind_keysyms: xdotool then sends their own keycodes, which mean the same whenever read. The
# bindings last as long as the server (it does not start over when its last client leaves).
# A test may keep an older third argument of kv_wait_for_window (a bound in tenths of a second):
# it only lengthens the bound.

kv_wait_seconds=${KV_WAIT_SECONDS:-120}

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

# The display number Xvfb wrote to FILE, once the line is whole.
kv_xvfb_numbered() {
  [ -s "$1" ] && [ -z "$(tail -c1 "$1")" ]
}

kv_start_xvfb() {
  local log=$1 size=${3:-1280x960} number
  xvfb_pid=
  # A look at the lock files and a start on the number found would let two tests that start
  # together take the same number: one server fails, and its test goes on with the other's.
  # -noreset: by default the server starts over each time its last client leaves, and drops
  # every connection it has taken by then, even one still being set up. A program that connects
  # as the readiness probe (or a wait's xdotool) leaves, which a loaded machine makes the server
  # see in one go, would be refused by a display that answers ("x11 not available"). The
  # server's state is kept instead, from the probe's first answer to the end of the test.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$log.display" >"$log" 2>&1 &
  xvfb_pid=$!
  kv_wait_until "$xvfb_pid" kv_xvfb_numbered "$log.display" || { kv_stop_xvfb; return 1; }
  number=$(head -1 "$log.display")
  rm -f "$log.display"
  kv_wait_until "$xvfb_pid" kv_xvfb_up "$number" || { kv_stop_xvfb; return 1; }
  export DISPLAY=":$number"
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

kv_spare_keycodes=()
kv_bind_keysyms() {
  local keysym at=0 bindings=()
  command -v xmodmap >/dev/null || return 1
  # Keycodes from 9 that have no keysym, taken once: later calls bind the same ones anew.
  [ ${#kv_spare_keycodes[@]} -gt 0 ] ||
    mapfile -t kv_spare_keycodes < <(xmodmap -pke | awk '$1 == "keycode" && $2 > 8 && NF == 3 { print $2 }')
  for keysym in "$@"; do
    [ "$at" -lt ${#kv_spare_keycodes[@]} ] || return 1
    # Both levels: one keysym alone would be read as a lower and an upper case pair.
    bindings+=(-e "keycode ${kv_spare_keycodes[$at]} = $keysym $keysym")
    at=$((at + 1))
  done
  [ ${#bindings[@]} -eq 0 ] || xmodmap "${bindings[@]}"
}

kv_text_keysyms() {
  local text=$1 i code
  for ((i = 0; i < ${#text}; i++)); do
    printf -v code '%d' "'${text:i:1}"
    [ "$code" -lt 128 ] || printf 'U%04X\n' "$code"
  done | sort -u
}

# A HOME, caches and settings of the test's own under $work, so that nothing the user installed or
# stored is read or changed; the font files named are put in its font folder.
kv_own_home() {
  export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CACHE_HOME=$work/home/cache
  export KV_REGISTRY_DIR=$work/registry KV_FONT_NAME_CACHE=$work/home/font-names
  mkdir -p "$XDG_DATA_HOME/fonts" && { [ $# -eq 0 ] || cp "$@" "$XDG_DATA_HOME/fonts/"; }
}

kv_fail() {
  echo "FAILED${kv_case:+ ($kv_case)}: $*"
  [ -f "$work/run.log" ] && cat "$work/run.log"
  [ -s "$work/trace" ] &&
    { echo "the start-up trace's last events:"; grep -v ' present$' "$work/trace" | tail -n 40; }
  exit 1
}

kv_end_run() {
  # A program held stopped takes its end only once it goes on.
  [ -n "${run_pid-}" ] && kill "$run_pid" 2>/dev/null && kill -CONT "$run_pid" 2>/dev/null
  kv_stop_xvfb
  wait 2>/dev/null
  [ -n "${work-}" ] && rm -rf "$work"
}

kv_wait_until() {
  local pid=$1 deadline=$((SECONDS + kv_wait_bound))
  shift
  until "$@"; do
    [ -z "$pid" ] || ! kv_ended "$pid" || return 1
    [ "$SECONDS" -lt "$deadline" ] || return 2
    sleep 0.1
  done
}
kv_wait_bound=$kv_wait_seconds

kv_window_named() {
  window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
  [ -n "$window" ]
}

kv_wait_for_window() {
  local name=$1 pid=$2 kv_wait_bound=$kv_wait_seconds
  [ -n "${3-}" ] && [ $(($3 / 10)) -gt "$kv_wait_bound" ] && kv_wait_bound=$(($3 / 10))
  window=
  # Until the window is mapped, input may land nowhere: only a viewable window counts.
  kv_wait_until "$pid" kv_window_named "$name"
}

kv_trace_has() {
  [ -f "$1" ] && awk -v p="$2" '{ sub(/^[0-9.]+ /, "") } $0 ~ p { found = 1; exit } END { exit !found }' "$1"
}

kv_wait_for_trace() {
  kv_wait_until "$3" kv_trace_has "$1" "$2"
}

# The trace's last focus line ("focus LEFT TOP RIGHT BOTTOM", the control's screen rectangle)
# holds X Y.
kv_focus_at() {
  [ -f "$1" ] && awk -v x="$2" -v y="$3" '$2 == "focus" { last = $0; l = $3; t = $4; r = $5; b = $6 }
    END { exit !(last != "" && x >= l && x < r && y >= t && y < b) }' "$1"
}

kv_wait_for_focus() {
  kv_wait_until "$4" kv_focus_at "$1" "$2" "$3"
}

# Gone, or ended and not yet waited for.
kv_ended() {
  ! kill -0 "$1" 2>/dev/null || [ "$(ps -o stat= -p "$1" 2>/dev/null | cut -c1)" = Z ]
}

kv_wait_for_exit() {
  status=
  kv_wait_until "" kv_ended "$1" || return 2
  wait "$1"
  status=$?
  return 0
}

# The program, the plug-in and the data beside it, readable by the user of as_user.
kv_user_reaches() {
  "${as_user[@]}" sh -c 'test -x "$1" && test -r "$2/Lumvero.8bf" && test -r "$2/Effects.txt" && test -r "$2/Styles/Pens.ini"' \
    sh "$1" "$(dirname "$1")" 2>/dev/null
}

kv_program_for_user() {
  local program=$1 dir=$2 real bin
  # The program finds its plug-in and data by its own path from the root, every link resolved:
  # that is the path the user must reach. A relative one is looked up from the current folder,
  # which the user may reach inside a folder it may not enter (a checkout in a private home).
  real=$(readlink -f -- "$program") || return 1
  if kv_user_reaches "$real"; then
    printf '%s\n' "$program"
    return 0
  fi
  bin=$(dirname "$real")
  mkdir -p "$dir" && cp -R "$real" "$bin/Lumvero.8bf" "$bin/Effects.txt" "$bin/Styles" "$dir/" &&
    chmod -R a+rX "$dir" || return 1
  kv_user_reaches "$dir/$(basename "$real")" || return 1
  printf '%s\n' "$dir/$(basename "$real")"
}
