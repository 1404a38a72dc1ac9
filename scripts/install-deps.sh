#!/usr/bin/env bash
# Installs every package the build, the programs and the tests need (Debian 12). Installs only
# what is missing: with everything present it needs no root and changes nothing.
set -euo pipefail
# libvips and OpenCV are timed beside our own code in bench/ only; the programs never link them.
PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libqt6printsupport6 qt6-gtk-platformtheme libgl-dev qt6-translations-l10n
  libjpeg62-turbo-dev zlib1g-dev libzip-dev libexpat1-dev libv4l-dev libv4l-0 libv4lconvert0
  libgtest-dev libgmock-dev libbenchmark-dev
  libvips-dev libopencv-imgproc-dev
  xvfb xauth fonts-noto-cjk fonts-arphic-ukai poppler-utils
  cups printer-driver-cups-pdf
  openbox xdotool x11-utils
  python3-xlwt python3-openpyxl
  locales
)
# Runs a command as root: directly when this is root, else through sudo without a password;
# fails when neither can.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo -n "$@"
  else
    return 1
  fi
}

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if ! as_root true; then
    echo "缺少软件包，安装需要 root 权限（needs root to install packages）：${missing[*]}" >&2
    exit 1
  fi
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The desktop check runs the programs under zh_CN.UTF-8 as well as C.UTF-8.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
  if as_root true; then
    as_root sed -i 's/^# *\(zh_CN\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^zh_CN\.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
    as_root locale-gen >/dev/null
  else
    echo "没有 zh_CN.UTF-8 区域设置，生成它需要 root 权限；桌面检查在该区域设置下的部分不可信" >&2
  fi
fi
