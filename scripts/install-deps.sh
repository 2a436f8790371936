#!/usr/bin/env bash
# Installs the Debian packages Morvane needs to build, test and run, and only the missing ones.
# Safe to run again: when everything is there it does nothing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-svg-dev libqt6svg6 # the library also holds the SVG icon engine the toolbars draw with
  libjpeg62-turbo-dev
  libgif-dev
  qt6-image-formats-plugins # TIFF, WebP, TGA... readers, whose hostile headers the tests refuse
  liblz4-dev # recovery copies and the history's compressed steps
  cups-daemon poppler-utils
  fonts-dejavu-core fonts-liberation
  desktop-file-utils appstream # the tests validate the desktop entry and the AppStream file
  weston qt6-wayland # some window tests also run under a headless Wayland compositor
  xvfb x11-utils # ... and under a virtual X server, whose window properties xprop reads
  libxcb1-dev # the clipboard's owner is asked over an X connection of Morvane's own
  xclip # a test pastes from another program under an X server of its own
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
