#!/usr/bin/env bash
# Installs, from Debian's packages, whatever this machine lacks to build and test the project.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config python3 ccache
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libfreetype-dev
  fonts-dejavu-core fonts-liberation fonts-urw-base35 gsfonts libfontconfig1-dev
  fonts-misaki fonts-gfs-porson fonts-dejima-mincho
  pngcheck libjpeg-turbo-progs imagemagick libimage-exiftool-perl
  clang libclang-rt-14-dev
  libcairo2-dev libpixman-1-dev libpango1.0-dev
  libcurl4-openssl-dev
  libsdl2-dev libx11-dev xvfb xdotool xclip
  valgrind procps iproute2 x11-xserver-utils time
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
