#!/bin/sh
# Builds the readers' fuzz targets and the finished libraries' unit tests with clang and the
# address and undefined-behaviour sanitizers, runs each fuzzer for a bounded time (CTest label
# "fuzz", two at a time), then the unit tests under the same sanitizers with leak checking.
#   KV_FUZZ_SECONDS  seconds per fuzzer (default 20)
#   KV_FUZZ_BUILD    build folder (default build-fuzz)
#   JOBS             parallel build jobs (default 3)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="${KV_FUZZ_BUILD:-$root/build-fuzz}"
seconds="${KV_FUZZ_SECONDS:-20}"

# The libraries still being written (KvLib2/KvGfxLib2 and above) are configured but not built,
# except the span routines, which are finished and read textures to the last byte.
unit_tests="KvApp_tests KvUtil2_tests KvGfxUtil_tests KvFile2_tests KvVector_tests KvPlatformWin32_tests
    KvPlatformGdi_tests KvPlatformUI_tests KvPlatformHost_tests KvHost_tests KvText_tests KvGfxSpans_tests"
# The filter-host tests load these modules from the build folder.
modules="Lumvero KvTestInvert KvTestNoEntry KvTestNoPropertyList KvTestBadPropertyList
    KvAppTestModuleWithEntry KvAppTestModuleWithoutEntry"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKV_FUZZ=ON -DKV_SANITIZE=ON -DKV_BENCH=OFF \
    -DKV_FUZZ_SECONDS="$seconds" \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link \
    -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
# shellcheck disable=SC2086
cmake --build "$build" -j"${JOBS:-3}" --target kv_fuzzers $unit_tests $modules

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
status=0
ctest --test-dir "$build" -L fuzz -j2 --output-on-failure || status=1
# Straight from the binaries: one process per program, not per test case as under CTest.
cd "$root"
for test in $unit_tests; do
    echo "== $test"
    "$build/bin/$test" --gtest_brief=1 || status=1
done
exit $status
