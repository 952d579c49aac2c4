#!/usr/bin/env bash
# The shared helpers of the real-window tests (kv_xvfb.sh): servers started at the same moment
# each get a display of their own, a server does not drop a client that connects as its last one
# leaves, and the waits read the start-up trace and tell a process that ended (1) from a bound
# that passed (2); a failure says what the test's kv_fail shows, and a build is run as nobody from
# where nobody reaches it. Exits 77 (skipped) where Xvfb or xdotool is missing.
#   kv_xvfb_test.sh
set -uo pipefail
. "$(dirname "$0")/kv_xvfb.sh"
kv_need_xvfb xdotool
fail() { echo "FAILED: $*"; exit 1; }

work=$(mktemp -d)
starters=()
alive=
cleanup() {
  touch "$work/stop"
  [ -n "$alive" ] && kill "$alive" 2>/dev/null
  # A server held stopped takes its end only once it goes on.
  [ -n "${xvfb_pid-}" ] && kill -CONT "$xvfb_pid" 2>/dev/null
  kv_stop_xvfb
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A failure names the test's case and shows the program's output and the last 40 events of the
# start-up trace, those of each frame shown left out; it exits 1.
printf 'the output\n' >"$work/run.log"
{ echo "1.0 window"; for i in $(seq 1 60); do echo "2.$i key"; echo "3.$i present"; done; } >"$work/trace"
said=$(kv_case=lost-at-0 kv_fail "no window" 2>&1)
status=$?
[ "$status" -eq 1 ] || fail "kv_fail exited $status"
[ "$(head -1 <<<"$said")" = "FAILED (lost-at-0): no window" ] || fail "kv_fail began: $(head -1 <<<"$said")"
grep -qx "the output" <<<"$said" && grep -qx "2.60 key" <<<"$said" && grep -qx "2.21 key" <<<"$said" &&
  ! grep -qx "2.20 key" <<<"$said" && ! grep -q "present" <<<"$said" || fail "kv_fail showed: $said"
said=$(kv_fail "plain" 2>&1)
[ "$(head -1 <<<"$said")" = "FAILED: plain" ] || fail "kv_fail without a case began: $(head -1 <<<"$said")"
rm -f "$work/run.log" "$work/trace"

# Run as another user, a build that user cannot reach from the root (a checkout inside a folder
# only its owner may enter) is run from a copy, even where the path given is relative and so
# reachable from the checkout itself; a build it reaches is run as given.
if [ "$(id -u)" -eq 0 ] && setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod 755 "$work"
  mkdir -m 700 "$work/private"
  mkdir -p "$work/private/checkout/bin/Styles"
  chmod -R a+rX "$work/private/checkout"
  bin=$work/private/checkout/bin
  printf '#!/bin/sh\n' >"$bin/lumvero" && chmod 755 "$bin/lumvero"
  touch "$bin/Lumvero.8bf" "$bin/Effects.txt" "$bin/Styles/Pens.ini" && chmod 644 "$bin"/*.* "$bin/Styles/Pens.ini"
  got=$(cd "$work/private/checkout" && kv_program_for_user bin/lumvero "$work/copy") || fail "no copy was made"
  [ "$got" = "$work/copy/lumvero" ] || fail "a build out of nobody's reach is run as $got"
  got=$(kv_program_for_user "$work/copy/lumvero" "$work/again") || fail "the reachable copy was refused"
  [ "$got" = "$work/copy/lumvero" ] || fail "a build nobody reaches is run as $got"
  as_user=()
else
  echo "note: not run by the superuser with setpriv: running a build as nobody is not checked"
fi

# Six tests start their servers at once, each from the same first number: every one must end up
# on a display of its own, served by its own server, until it ends that server itself.
start_and_hold() {
  xvfb_pid=
  kv_start_xvfb "$work/xvfb.$1.log" 120 320x240 || { echo "no server" >"$work/start.$1"; exit 0; }
  local own=ended
  kill -0 "$xvfb_pid" 2>/dev/null && own=running
  echo "$DISPLAY $own" >"$work/start.$1"
  kv_wait_until "" test -e "$work/stop"
  kv_stop_xvfb
}
for i in 1 2 3 4 5 6; do
  start_and_hold "$i" &
  starters+=($!)
done
all_started() { [ "$(cat "$work"/start.* 2>/dev/null | wc -l)" -eq 6 ]; }
kv_wait_until "" all_started || fail "the six starts did not end"
grep -h "no server" "$work"/start.* && kv_skip "Xvfb could not start six servers: $(tail -1 "$work"/xvfb.*.log)"
[ "$(awk '$2 == "running"' "$work"/start.* | wc -l)" -eq 6 ] ||
  fail "a test's own server ended while it went on with another's: $(cat "$work"/start.* | tr '\n' ' ')"
[ "$(awk '{ print $1 }' "$work"/start.* | sort -u | wc -l)" -eq 6 ] ||
  fail "tests share a display: $(cat "$work"/start.* | tr '\n' ' ')"
touch "$work/stop"
wait "${starters[@]}"

# A program that connects just as the last client leaves is served, however late the server
# sees the two: the server is held stopped while its only client is killed and a new one's
# connection waits to be taken (the socket's queue tells), then let go on.
command -v ss >/dev/null || kv_skip "ss is not installed (tools/setup.sh installs iproute2)"
command -v xclip >/dev/null || kv_skip "xclip is not installed (tools/setup.sh installs it)"
xvfb_pid=
kv_start_xvfb "$work/xvfb.reset.log" 120 320x240 || kv_skip "no Xvfb display: $(tail -1 "$work/xvfb.reset.log")"
number=${DISPLAY#:}
# The first client: xclip holding a selection stays connected until it is ended, and says so
# once it has connected.
printf x | xclip -selection secondary -i -verbose >"$work/held" 2>&1 &
held=$!
kv_wait_until "$held" grep -q "Connected to X server" "$work/held" || fail "the first client did not connect: $(cat "$work/held")"
kill -STOP "$xvfb_pid"
{ kill -KILL "$held" && wait "$held"; } 2>/dev/null
xdotool getdisplaygeometry >"$work/late" 2>&1 &
late=$!
waiting() { ss -lxn | awk -v s="/tmp/.X11-unix/X$number" '$2 == "LISTEN" && $3 > 0 && ($5 == s || $5 == "@" s) { n++ } END { exit !n }'; }
kv_wait_until "$late" waiting
queued=$?
kill -CONT "$xvfb_pid"
[ "$queued" -eq 0 ] || fail "the second client's connection was not seen waiting ($queued)"
kv_wait_for_exit "$late" || fail "the second client still waits for the server"
[ "$status" -eq 0 ] || fail "a client connecting as the last one left was refused: $(cat "$work/late")"
kv_stop_xvfb

# The waits, on a trace of the start-up events and on processes of known ends.
trace=$work/trace
printf '%s\n' "1.0 window" "1.1 present preview" "1.2 focus 10 10 50 20" "1.3 present applied preview" >"$trace"
# A process that runs until it is ended below, whatever the waits' bound.
sleep infinity &
alive=$!
kv_wait_bound=1
expect() {
  local want=$1 what=$2
  shift 2
  "$@"
  local got=$?
  [ "$got" -eq "$want" ] || fail "$what: returned $got, not $want"
}
expect 0 "an event that is there" kv_wait_for_trace "$trace" '^present.* applied' "$alive"
expect 0 "an event without its marks" kv_wait_for_trace "$trace" '^window$' "$alive"
expect 2 "an event that never comes" kv_wait_for_trace "$trace" '^made' "$alive"
expect 0 "the focus on the point" kv_wait_for_focus "$trace" 30 15 "$alive"
expect 2 "the focus elsewhere" kv_wait_for_focus "$trace" 60 15 "$alive"
echo "1.4 focus 0 0 0 0" >>"$trace"
expect 2 "the focus moved away since" kv_wait_for_focus "$trace" 30 15 "$alive"
(exit 3) &
ended=$!
expect 1 "a process that ends first" kv_wait_for_trace "$trace" '^made' "$ended"
expect 0 "the end of a process" kv_wait_for_exit "$ended"
[ "$status" -eq 3 ] || fail "the exit status is $status, not 3"
expect 2 "a process that runs on" kv_wait_for_exit "$alive"
kill "$alive"
alive=
echo "ok: a failure's lines; a build run as nobody; six servers of their own; a client connecting as the last one leaves is served; the waits"
exit 0
