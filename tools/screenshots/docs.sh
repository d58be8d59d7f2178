#!/usr/bin/env bash
# Renders the screenshots shown in the README (docs/screenshots/) from the
# sample file beside this script, with the sample standing where the
# client's own file lies. Needs root (a private mount namespace, see
# scripts/sandbox.sh) and a build that holds kestrova_screenshots.
# Usage: tools/screenshots/docs.sh [BUILD_DIR]   (default build/run)
set -euo pipefail
root=$(realpath "$(dirname "$0")/../..")
build=$(realpath "${1:-$root/build/run}")
if [ -z "${KESTROVA_IN_SANDBOX:-}" ]; then
  exec unshare -m -n env KESTROVA_IN_SANDBOX=1 bash "$0" "$build"
fi
source "$root/scripts/sandbox.sh"
source "$root/scripts/xvfb.sh"
kestrova_sample_desktop "$root"
QT_QPA_PLATFORM=xcb ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0 "$build/tools/kestrova_screenshots" "$root/docs/screenshots"
