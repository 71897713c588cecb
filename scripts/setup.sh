#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run. Safe to run again:
# packages already present are skipped.
set -euo pipefail

packages=(
  # build and test
  build-essential cmake ninja-build pkg-config googletest libgtest-dev libgmock-dev
  libbenchmark-dev clang libclang-rt-14-dev
  # Qt 6 for the viewer and the packer
  qt6-base-dev qt6-webengine-dev qt6-pdf-dev libgl-dev
  # Office conversion
  libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui
  # fonts for Chinese text, a display for headless runs, desktop integration
  fonts-noto-cjk xvfb xauth shared-mime-info desktop-file-utils xdg-utils
  # window lookup (xwininfo) for the viewer's end-to-end test
  x11-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  echo "setup: all packages present"
  exit 0
fi

sudo=""
if ((EUID != 0)); then sudo="sudo"; fi
echo "setup: installing ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
