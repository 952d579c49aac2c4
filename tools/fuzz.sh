#!/bin/sh
# Builds the readers' fuzz targets with clang and the address and undefined-behaviour
# sanitizers in build-fuzz, runs each fuzzer for a bounded time (CTest label "fuzz"), then the
# image and GDI unit tests under the same sanitizers.
#   KV_FUZZ_SECONDS  seconds per fuzzer (default 20)
#   JOBS             parallel build jobs (default 3)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds="${KV_FUZZ_SECONDS:-20}"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKV_FUZZ=ON -DKV_SANITIZE=ON -DKV_BENCH=OFF \
    -DKV_FUZZ_SECONDS="$seconds" \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link \
    -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
cmake --build "$build" -j"${JOBS:-3}" --target kv_fuzzers KvGfxUtil_tests KvPlatformGdi_tests

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
status=0
ctest --test-dir "$build" -L fuzz --output-on-failure || status=1
"$build/bin/KvGfxUtil_tests" || status=1
"$build/bin/KvPlatformGdi_tests" || status=1
exit $status
