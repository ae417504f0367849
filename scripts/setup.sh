#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libsdl2-dev libx11-dev libfreetype-dev libfontconfig-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev libssl-dev
  fonts-liberation fonts-wine xfonts-75dpi xfonts-base
  xvfb xdotool x11-utils x11-apps procps man-db vttest
  python3-websocket curl
)

"$(dirname "$0")/install.sh" setup "${PACKAGES[@]}"
