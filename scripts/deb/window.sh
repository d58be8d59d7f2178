#!/usr/bin/env bash
# Part of scripts/deb.sh, as root inside `unshare -m -n`: the packaged window,
# from its installed path, started on a virtual X server with a sample file
# where the client's file lies; it must show its load message and, once
# that is answered, its main window.
# Usage: window.sh PATH_TO_INSTALLED_KESTROVA
set -euo pipefail
program=$1
root=$(realpath "$(dirname "$0")/../..")
source "$root/scripts/xvfb.sh"
source "$root/scripts/sandbox.sh"
kestrova_sample_desktop "$root"
QT_QPA_PLATFORM=xcb "$program" >"$KESTROVA_SAMPLE_WORK/program.log" 2>&1 &
pid=$!
trap 'kill -9 $pid 2>/dev/null; kestrova_stop_xvfb; rm -rf "$KESTROVA_SAMPLE_WORK"' EXIT
box=$(timeout 30 xdotool search --sync --onlyvisible --name '^Load cc_config\.xml$' | head -n1) \
  || { echo "FAIL: the installed window showed no load message: $(cat "$KESTROVA_SAMPLE_WORK/program.log")"; exit 1; }
xdotool windowfocus --sync "$box" key Return
timeout 30 xdotool search --sync --onlyvisible --name '^Kestrova$' >/dev/null \
  || { echo "FAIL: the installed window did not appear"; exit 1; }
echo "PASS: the installed window starts on X and loads the client's file"
