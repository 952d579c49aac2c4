#!/usr/bin/env bash
# Sets up the machine, builds, and runs the main job: the filter host drawing a headline on the
# sample image, with the result in out/. With arguments, runs the host with those instead (see --help).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
tools/build.sh
mkdir -p out
if [ $# -gt 0 ]; then
  exec build/bin/lumvero "$@"
fi
build/bin/lumvero --progress --text "Lumvero" --effect "Steel" \
  build/samples/sample.png out/headline-sample.png
echo "run: drew the headline into build/samples/sample.png, result in out/headline-sample.png"
