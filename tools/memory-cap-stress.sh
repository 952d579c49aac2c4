#!/usr/bin/env bash
# Runs the filter host under a ladder of address-space caps (ulimit -v), several runs at once and
# each cap repeated, and counts how the runs ended. A run ends cleanly when it writes the picture
# whole (the same picture as an uncapped run's) or fails with status 1 and one line that names
# "out of memory", leaving no OUTPUT; any other ending (an abort of the C library, a signal, a
# picture that differs, more lines, a file left behind) is listed with its cap, status and first
# line. The picture is "Ab" in Steel over a 3000 x 2000 grey image, as the host's own cap test
# draws it; every run keeps its settings in a folder of its own.
#
#   tools/memory-cap-stress.sh [--caps "70 90 110 130 150 180 210 240 300"] [--jobs 8] [--repeats 15]
#                              [--program build/bin/lumvero]
#
# --caps are megabytes, --jobs the runs at once (each goes down the whole ladder --repeats times),
# --program a host with its plug-in beside it (a Release build's, say); without it the main job's
# build (tools/build.sh KvMainJob) is brought up to date and its host run. The defaults make 1080
# runs, under a minute on 8 processors. Exit status 0 when every run ended cleanly, else 1. Not
# part of the default test run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
caps="70 90 110 130 150 180 210 240 300" jobs=8 repeats=15 program=""
while [ $# -gt 0 ]; do
  case "$1" in
    --caps) caps="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --repeats) repeats="$2"; shift 2 ;;
    --program) program="$2"; shift 2 ;;
    -h|--help) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "memory-cap-stress: unknown argument: $1 (see --help)" >&2; exit 2 ;;
  esac
done
for n in $caps $jobs $repeats; do
  case "$n" in ''|*[!0-9]*|0) echo "memory-cap-stress: not a positive whole number: $n" >&2; exit 2 ;; esac
done
if [ -z "$program" ]; then
  echo "memory-cap-stress: building the host and the plug-in" >&2
  "$root/tools/build.sh" KvMainJob >&2
  program="$root/build/bin/lumvero"
fi
program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
[ -x "$program" ] || { echo "memory-cap-stress: no host program at $program" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
look=(--text Ab --effect Steel)

# The input: a flat grey PNG of 3000 x 2000, made with Python's zlib.
python3 - "$work/in.png" <<'PY'
import struct, sys, zlib
w, h = 3000, 2000
def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
row = b"\0" + b"\x80" * (3 * w)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(row * h, 6)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY

# The picture uncapped, which every capped run that draws must equal.
mkdir -p "$work/reference"
if ! KV_REGISTRY_DIR="$work/reference" "$program" "${look[@]}" "$work/in.png" "$work/whole.png" \
    >"$work/reference/said" 2>&1; then
  echo "memory-cap-stress: the uncapped run failed:" >&2
  cat "$work/reference/said" >&2
  exit 1
fi

# The picture's own data: its header and its decompressed image data, without the text chunks
# (which name when it was made). Two files with the same are the same picture.
cat >"$work/pixels.py" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
at, kept, image = 8, [], b""
while at + 8 <= len(data):
    n, kind = struct.unpack(">I4s", data[at:at + 8])
    if kind == b"IDAT":
        image += data[at + 8:at + 8 + n]
    elif kind not in (b"tEXt", b"zTXt", b"iTXt", b"tIME"):
        kept.append(data[at:at + 8 + n])
    at += 12 + n
sys.stdout.buffer.write(b"".join(kept) + zlib.decompress(image))
PY
python3 "$work/pixels.py" "$work/whole.png" >"$work/whole.pixels"
same_picture() {
  python3 "$work/pixels.py" "$1" 2>/dev/null | cmp -s - "$work/whole.pixels"
}

# One line a run: cap, then "picture", "out-of-memory" or "other<TAB>status<TAB>first line".
run_job() {
  local job=$1 dir="$work/job$1" cap said out status lines
  mkdir -p "$dir"
  for ((r = 1; r <= repeats; r++)); do
    for cap in $caps; do
      out="$dir/capped.png" said="$dir/said"
      rm -rf "$out" "$dir/registry"
      set +e
      KV_REGISTRY_DIR="$dir/registry" bash -c 'ulimit -v "$1"; shift; exec "$@"' capped \
        "$((cap * 1024))" "$program" "${look[@]}" "$work/in.png" "$out" >"$said" 2>&1
      status=$?
      set -e
      lines=$(wc -l <"$said")
      if [ $status = 0 ] && [ -f "$out" ] && same_picture "$out"; then
        echo "$cap picture"
      elif [ $status = 1 ] && [ "$lines" = 1 ] && grep -q "out of memory" "$said" && [ ! -e "$out" ]; then
        echo "$cap out-of-memory"
      else
        local why
        why=$(head -n 1 "$said")
        [ $status = 0 ] && why="a picture that is not the whole one${why:+; $why}"
        [ $status = 1 ] && [ -e "$out" ] && why="OUTPUT left behind; $why"
        [ $status = 1 ] && [ "$lines" != 1 ] && why="$lines lines; $why"
        printf '%s other\t%s\t%s\n' "$cap" "$status" "$why"
      fi
    done
  done >"$work/results$job"
}

echo "memory-cap-stress: $jobs at once, $repeats times down the caps $caps (MB), $program" >&2
for ((j = 1; j <= jobs; j++)); do
  run_job "$j" &
done
wait

cat "$work"/results* >"$work/all"
printf '%8s %6s %8s %14s %6s\n' "cap (MB)" runs picture "out of memory" other
for cap in $caps; do
  awk -v cap="$cap" '$1 == cap { n++; if ($2 == "picture") p++; else if ($2 == "out-of-memory") o++; else x++ }
    END { printf "%8s %6d %8d %14d %6d\n", cap, n, p, o, x }' "$work/all"
done
total=$(wc -l <"$work/all")
others=$(grep -c -v -E '^[0-9]+ (picture|out-of-memory)$' "$work/all" || true)
echo "$((total - others)) of $total runs ended cleanly"
if [ "$others" != 0 ]; then
  echo "other endings (cap MB, status, first line):"
  grep -v -E '^[0-9]+ (picture|out-of-memory)$' "$work/all" | sed 's/ other\t/\t/' | sort | uniq -c | sort -rn
  exit 1
fi
