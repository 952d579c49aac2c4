#!/usr/bin/env bash
# Sets up the machine, builds, and runs the default test run (fuzz, soak and ThreadSanitizer runs
# excluded).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
tools/build.sh
ctest --test-dir build --output-on-failure --parallel "$(nproc)" -LE 'fuzz|soak|tsan' --timeout 600
