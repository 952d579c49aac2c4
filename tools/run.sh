#!/usr/bin/env bash
# Sets up the machine, builds what the main job needs (the host, the plug-in and its data; the
# tests are tools/test.sh's), and runs the main job: the filter host drawing a headline on the
# sample image, with the result in out/ (the same picture whatever look the user stored). With
# arguments, runs the host with those instead (see --help); relative paths among them are the
# caller's, as with any command. Standard output carries only what the host prints (the list of
# effects, say, to pipe on); the set-up, the build and this script's own lines go to standard
# error.
set -euo pipefail
caller="$PWD"
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
tools/setup.sh >&2
echo "run: building the host and the plug-in" >&2
tools/build.sh KvMainJob >&2
host="$root/build/bin/lumvero"
if [ $# -gt 0 ]; then
  cd "$caller"
  # OUTPUT is the second of the arguments that are neither options nor their values.
  output="" positional=0 only=0 listing=0
  for ((i = 1; i <= $#; i++)); do
    a="${!i}"
    if [ $only = 0 ]; then
      case "$a" in
        --) only=1; continue ;;
        --plugin|--mask|--text|--effect|--category|--font|--style|--primary|--secondary|--keep-aspect|--selection|--cancel-after|--threads)
          i=$((i + 1)); continue ;;
        --help|-h|--version|--list-effects) listing=1; continue ;;
        -?*) continue ;;
      esac
    fi
    positional=$((positional + 1))
    [ $positional = 2 ] && output="$a"
  done
  status=0
  "$host" "$@" || status=$?
  if [ $status = 0 ] && [ -n "$output" ] && [ $listing = 0 ]; then
    case "$output" in /*) ;; *) output="$caller/$output" ;; esac
    # Its folder as the shell names it from there, without the "." and ".." steps typed.
    folder="$(cd -- "$(dirname -- "$output")" && pwd)" && output="${folder%/}/$(basename -- "$output")"
    echo "run: wrote $output" >&2
  fi
  exit $status
fi
mkdir -p out
# The main job draws the same picture whatever earlier runs stored: it gives its whole look (the
# default one, in the effect Steel) and keeps its settings in a folder of its own, emptied first,
# so the user's stored look stays as it was.
settings="$root/build/main-job-settings"
rm -rf "$settings"
KV_REGISTRY_DIR="$settings" "$host" --progress --text "Lumvero" --effect "Steel" --font "Liberation Sans" \
  --style Regular --primary blue --secondary black --keep-aspect yes \
  build/samples/sample.png out/headline-sample.png
echo "run: drew the headline over the sample image build/samples/sample.png, wrote $root/out/headline-sample.png" >&2
