#!/usr/bin/env bash
# Sets up the machine, builds, and runs the main job: the filter host on the sample image, with
# the result in out/. With arguments, runs the host with those instead (see --help).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
tools/build.sh
mkdir -p out
if [ $# -gt 0 ]; then
  exec build/bin/lumvero "$@"
fi
build/bin/lumvero --progress build/samples/sample.png out/sample.png
echo "run: filtered build/samples/sample.png into out/sample.png"
