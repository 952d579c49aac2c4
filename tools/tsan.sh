#!/bin/sh
# Builds the test programs that start threads (or whose libraries share work out over threads)
# with ThreadSanitizer in a build folder of its own, and runs their tests (CTest label "tsan"): a
# data race, a lock taken in opposite orders or a destroyed mutex still held fails its test. Not
# part of the default test run (the sanitized programs are many times slower); each test has a
# bound of its own, and the last line says how long each phase took. The list of programs is
# KV_TSAN_TEST_PROGRAMS in cmake/KvTargets.cmake.
#   KV_TSAN_BUILD    build folder (default build-tsan)
#   KV_TEST_SECONDS  longest run allowed to one test (default 900)
#   KV_JOBS          parallel build jobs (default 3); JOBS  parallel tests (default 4)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="${KV_TSAN_BUILD:-$root/build-tsan}"
test_seconds="${KV_TEST_SECONDS:-900}"
started=$(date +%s)

# Every report is a failure (exit code 66 at the end of the program), with both stacks of a
# race told in full. The tests that ask for more memory than there is get null, as without the
# sanitizer.
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=0:exitcode=66:second_deadlock_stack=1:history_size=4:allocator_may_return_null=1}"

launcher=""
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd "$root/.." && pwd)}"
    export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
    launcher="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
fi
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_TSAN=ON -DKV_BENCH=OFF \
    $launcher >/dev/null
programs=$(sed -n '/^set(KV_TSAN_TEST_PROGRAMS/,/)/p' "$root/cmake/KvTargets.cmake" |
    sed 's/set(KV_TSAN_TEST_PROGRAMS//; s/)//')
# The host's tests run the program with the data the main job writes beside it (the list of
# effects, the pen styles).
targets="--target KvMainJob"
for p in $programs; do targets="$targets --target $p"; done
[ -n "$programs" ] || { echo "tsan.sh: no test programs listed in cmake/KvTargets.cmake" >&2; exit 1; }
export NINJA_STATUS="${NINJA_STATUS:-[%f/%t %p] }"
# shellcheck disable=SC2086
cmake --build "$build" --parallel "${KV_JOBS:-3}" $targets
built=$(date +%s)

status=0
ctest --test-dir "$build" -L tsan --no-tests=error --output-on-failure --parallel "${JOBS:-4}" --timeout "$test_seconds" ||
    status=1
finished=$(date +%s)
echo "tsan.sh: build $((built - started)) s, tests $((finished - built)) s"
exit $status
