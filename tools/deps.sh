#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing QUILMAR need.
# Safe to run again: apt-get is skipped when every package is already there.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl-dev
  libemf2svg-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libsqlite3-dev
  fonts-liberation fonts-dejavu-core adwaita-icon-theme qt6-translations-l10n
  xdg-utils
  python3 python3-dbfread python3-dbf libdbd-xbase-perl python3-xlrd
  gnumeric
  clang libclang-rt-14-dev
  poppler-utils
  cups-client
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
