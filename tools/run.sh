#!/usr/bin/env bash
# Sets up the machine, builds, and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
tools/build.sh
if [ -x build/bin/lumvero ]; then
  mkdir -p out
  build/bin/lumvero "$@"
else
  echo "run: built everything into build/bin; the filter host program is not there yet, so no headline is rendered."
fi
