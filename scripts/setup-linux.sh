#!/usr/bin/env bash
# Installs what building, running and testing the Linux program needs, on
# Debian 12. Does nothing when everything is there already.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libcurl4-openssl-dev libpng-dev zlib1g-dev
  glib-networking gsettings-desktop-schemas  # the proxy resolvers GIO offers the fetches and pages
  libgtest-dev gdb
  python3 curl
  xvfb xauth openbox xdotool x11-utils xclip imagemagick dbus-x11 at-spi2-core python3-pyatspi
  weston
  fonts-noto-cjk clang-format desktop-file-utils
  dpkg-dev file
  lintian appstream  # what Debian and software centres check of the .deb
)

bash "$(dirname "$0")/install_missing.sh" "${packages[@]}"
