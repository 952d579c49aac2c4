#!/usr/bin/env bash
# tools/dialog-start-bench.sh says why it measured nothing: a program that never shows the
# dialog gets "-" for each time, the end repeats what the program printed and its exit status,
# and the bench exits 1. Exits 77 (skipped) where Xvfb or xdotool is missing.
#   dialog_start_bench_test.sh
set -uo pipefail
. "$(dirname "$0")/kv_xvfb.sh"
kv_need_xvfb xdotool
bench=$(cd "$(dirname "$0")/.." && pwd)/dialog-start-bench.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { kv_fail "$@"; }

# A host that cannot load its plug-in, beside a sample-image maker that writes an empty file.
mkdir "$work/bin"
printf '#!/bin/sh\necho "lumvero: cannot load the plug-in" >&2\nexit 1\n' >"$work/bin/lumvero"
printf '#!/bin/sh\n: >"$1"\n' >"$work/bin/KvSampleImage"
chmod 755 "$work/bin/lumvero" "$work/bin/KvSampleImage"
KV_BENCH_SAME_USER=1 "$bench" 1 320 240 "$work/bin/lumvero" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "the bench exited $status: $(cat "$work/out" "$work/err")"
grep -qE '^cold +- +- +- +-( |$)' "$work/out" || fail "the round's line: $(cat "$work/out")"
grep -qF "showed no applied preview (exit status 1)" "$work/err" && grep -qF "  lumvero: cannot load the plug-in" "$work/err" ||
  fail "the bench did not say why: $(cat "$work/err")"
echo "ok: a run that showed nothing is reported with what the program said, and the bench fails"
