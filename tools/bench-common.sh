# Shared by the bench scripts (sourced, not run): the real ImageMagick, a scratch folder removed
# on exit with the plug-in settings kept in it, ImageMagick's limits raised for 12-megapixel pictures, and the timing helpers.

# The real ImageMagick, not whatever else answers to the name on PATH; installed here when it is
# missing (a bench-only tool, not one setup.sh installs).
magick=""
for c in /usr/bin/convert /usr/bin/convert-im6.q16 /usr/bin/magick; do
  [ -x "$c" ] && { magick=$c; break; }
done
if [ -z "$magick" ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y imagemagick >/dev/null
  magick=/usr/bin/convert
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# ImageMagick's own policy may refuse large pictures; the benches need 12 megapixels.
export MAGICK_WIDTH_LIMIT=16KP MAGICK_HEIGHT_LIMIT=16KP MAGICK_AREA_LIMIT=1GP MAGICK_MEMORY_LIMIT=2GiB

# The benches' own plug-in settings, so that the user's saved look is neither used nor changed.
export KV_REGISTRY_DIR="$work/registry"

# Wall seconds and peak resident kilobytes of one command.
measure() {
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>&1 || { echo "bench: failed: $*" >&2; return 1; }
  cat "$work/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
