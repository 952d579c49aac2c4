#!/usr/bin/env bash
# Configures and builds the project into build/ (binaries in build/bin): everything, or only the
# targets named (tools/build.sh KvMainJob). KV_JOBS caps the parallel jobs, KV_WERROR=ON makes
# warnings errors (CI) and KV_WERROR=OFF takes that back; unset, the build folder keeps what it
# was configured with (off at first), so that tools/run.sh after a CI build does not rebuild.
# Each step is shown as it starts, with the count done and to do.
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache, where present, lets several checkouts of the tree share their compilations.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"
  # Checkouts in other folders share their objects too (debug info then names the first folder).
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
[ -f build/build.ninja ] || echo "build: configuring build/"
werror=()
[ -n "${KV_WERROR:-}" ] && werror=(-DKV_WERROR="$KV_WERROR")
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${werror[@]}" "${launcher[@]}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
# ninja's status line: steps done of those to do, and the share done.
export NINJA_STATUS="${NINJA_STATUS:-[%f/%t %p] }"
cmake --build build --parallel "${KV_JOBS:-$(nproc)}" "${targets[@]}"
