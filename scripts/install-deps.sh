#!/usr/bin/env bash
# Installs every package the build, the programs and the tests need (Debian 12, as root).
set -euo pipefail
# libvips and OpenCV are timed beside our own code in bench/ only; the programs never link them.
PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libqt6printsupport6 qt6-gtk-platformtheme libgl-dev qt6-translations-l10n
  libjpeg62-turbo-dev zlib1g-dev libzip-dev libexpat1-dev libv4l-dev libv4l-0
  libgtest-dev libgmock-dev libbenchmark-dev
  libvips-dev libopencv-imgproc-dev
  xvfb xauth fonts-noto-cjk fonts-arphic-ukai poppler-utils
  cups printer-driver-cups-pdf
  openbox xdotool x11-utils
  python3-xlwt python3-openpyxl
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
