#!/usr/bin/env bash
# Builds Kestrova (release, in build/run) and starts it. Installs what it
# needs. Without a display, the editor runs on a virtual X server and a
# screenshot of each tab is written to ./screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
kestrova_install_deps run

cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/run -j "$(nproc)"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/run/src/app/kestrova
fi

shots=$PWD/screenshots
echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running Kestrova on a virtual X server (Xvfb); screenshots of its tabs go to $shots/"
source scripts/xvfb.sh
kestrova_start_xvfb
trap kestrova_stop_xvfb EXIT
export QT_QPA_PLATFORM=xcb
build/run/tools/kestrova_screenshots "$shots"
echo "Kestrova is running on the virtual display $DISPLAY; press Ctrl-C to end it."
build/run/src/app/kestrova
