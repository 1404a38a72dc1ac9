#!/usr/bin/env bash
# Installs every package the build, the programs and the tests need (Debian 12). Installs only
# what is missing: with everything present it needs no root and changes nothing.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libqt6printsupport6 qt6-gtk-platformtheme libgl-dev qt6-translations-l10n
  libjpeg62-turbo-dev zlib1g-dev libzip-dev libexpat1-dev libv4l-dev libv4l-0 libv4lconvert0
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-noto-cjk fonts-arphic-ukai poppler-utils
  cups printer-driver-cups-pdf
  openbox xdotool x11-utils
  python3-xlwt python3-openpyxl
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    SUDO="sudo -n"
  else
    echo "缺少软件包，安装需要 root 权限（needs root to install packages）：${missing[*]}" >&2
    exit 1
  fi
fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
