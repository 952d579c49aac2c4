#!/bin/sh
# Builds the readers' fuzz targets and every library's unit tests with clang and the address and
# undefined-behaviour sanitizers, runs each fuzzer for a bounded time (CTest label "fuzz", two at
# a time), then every unit-test program under the same sanitizers with leak checking. The build's
# own generators (artwork, thumbnails, lists) run sanitized as well. Not part of the default test
# run (a sanitized build of the whole tree is long); the last line says how long each phase took.
#   KV_FUZZ_SECONDS  seconds per fuzzer (default 20; 0 runs no fuzzer, only the unit tests)
#   KV_TEST_SECONDS  longest run allowed to one unit-test program (default 1800)
#   KV_FUZZ_BUILD    build folder (default build-fuzz)
#   JOBS             parallel build jobs (default 3)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="${KV_FUZZ_BUILD:-$root/build-fuzz}"
seconds="${KV_FUZZ_SECONDS:-20}"
test_seconds="${KV_TEST_SECONDS:-1800}"
started=$(date +%s)

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Only what third-party libraries keep on purpose is listed, with the reason, in the file.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tools/lsan.supp:print_suppressions=0}"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKV_FUZZ=ON -DKV_SANITIZE=ON -DKV_BENCH=OFF \
    -DKV_FUZZ_SECONDS="$seconds" \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link \
    -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
# Everything: the test programs load the filter modules and run the host program they sit beside.
cmake --build "$build" -j"${JOBS:-3}"
built=$(date +%s)

status=0
if [ "$seconds" -gt 0 ]; then
    ctest --test-dir "$build" -L fuzz -j2 --output-on-failure || status=1
fi
fuzzed=$(date +%s)
# Straight from the binaries: one process per program, not per test case as under CTest.
cd "$root"
found=0
for test in "$build"/bin/*_tests; do
    [ -x "$test" ] || continue
    found=1
    echo "== $(basename "$test")"
    timeout "$test_seconds" "$test" --gtest_brief=1 || { echo "fuzz.sh: $(basename "$test") failed" >&2; status=1; }
done
[ "$found" = 1 ] || { echo "fuzz.sh: no test programs in $build/bin" >&2; status=1; }
finished=$(date +%s)
echo "fuzz.sh: build $((built - started)) s, fuzzers $((fuzzed - built)) s, unit tests $((finished - fuzzed)) s"
exit $status
