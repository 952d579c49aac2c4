#!/usr/bin/env bash
# Measures the build figures the README quotes, as a fresh clone on a small machine sees them: the
# steps of tools/run.sh and of the build after it, and the processor time (user + system, from
# /usr/bin/time) of tools/run.sh, of the rest of the build (tools/build.sh, what tools/test.sh
# builds before its tests), of tools/check-clang and of tools/check-release. It clones HEAD of
# this checkout into a scratch folder, turns the compiler cache off (CCACHE_DISABLE=1) and runs
# each step on two processors (taskset, KV_JOBS=2). The scratch folder is removed at the end;
# each step's output is kept in the log folder (default build-figures/ beside build/).
#
#   tools/build-figures.sh [LOGS]
#
# It takes some 40 minutes of wall time on two free processors.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
logs="$(mkdir -p "${1:-$root/build-figures}" && cd "${1:-$root/build-figures}" && pwd)"
command -v taskset >/dev/null || { echo "build-figures: taskset (util-linux) is missing" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "build-figures: /usr/bin/time (package time) is missing" >&2; exit 1; }
# The first two processors this shell may run on.
pair=$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:2])))')
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
git clone -q "$root" "$scratch/clone"
cd "$scratch/clone"
export CCACHE_DISABLE=1 KV_JOBS=2

step() {  # name command...
  local name=$1
  shift
  echo "build-figures: $name (log in $logs/$name.log)"
  if ! /usr/bin/time -f '%U %S' -o "$logs/$name.time" taskset -c "$pair" "$@" >"$logs/$name.log" 2>&1; then
    echo "build-figures: $name failed; see $logs/$name.log" >&2
    exit 1
  fi
  read -r user sys <"$logs/$name.time"
  awk -v n="$name" -v u="$user" -v s="$sys" 'BEGIN { printf "%-14s %6.1f min processor time\n", n, (u + s) / 60 }' \
    | tee -a "$logs/figures.txt"
}
: >"$logs/figures.txt"
step run tools/run.sh
# The steps a fresh configure counts: those of the main job, then all of them.
main=$(ninja -C build -t commands KvMainJob | wc -l)
all=$(ninja -C build -t commands | wc -l)
printf 'steps          %d for tools/run.sh, %d more for tools/test.sh\n' "$main" $((all - main)) | tee -a "$logs/figures.txt"
step build tools/build.sh
step check-clang tools/check-clang
step check-release tools/check-release
grep -h -E '^check-(clang|release): [0-9]+ sources' "$logs/check-clang.log" "$logs/check-release.log" \
  | tee -a "$logs/figures.txt"
