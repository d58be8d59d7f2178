#!/usr/bin/env bash
# Part of scripts/windows-app.sh, in its Wine prefix (WINEPREFIX): the staged
# Kestrova.exe on the windows platform on a virtual X server, driven as a
# user would, as tests/app/e2e_save.sh drives the Linux program. The client's
# install and data folders are in the registry as the BOINC installer
# writes them; the window loads the file there, its load message is
# answered, a log flag ticked with the keyboard and the file saved; then
# the bytes on disk (CR LF line ends) and the recent list in the registry
# are checked. Then a screenshot of each tab, into build/windows/screenshots/.
# Usage: e2e.sh PACKAGE_FOLDER SDK_FOLDER
set -euo pipefail
package=$(realpath "$1")
sdk=$(realpath "$2")
root=$(realpath "$(dirname "$0")/../..")
source "$root/scripts/xvfb.sh"
source "$root/scripts/windows.sh"

work=$(mktemp -d)
pid=""
finish() {
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
  kestrova_stop_xvfb
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# The display first, and a Wine server of its own: a server still up from
# wine commands run without one (the suites, registry writes) keeps its
# desktop without a display driver, and a program it starts can make no
# window at all; it waits for ever instead of showing its load message.
wineserver -k 2>/dev/null || true
wineserver -w
kestrova_start_xvfb

# As the 64-bit BOINC installer leaves them.
key='HKLM\SOFTWARE\Space Sciences Laboratory, U.C. Berkeley\BOINC Setup'
wine reg add "$key" /v DATADIR /t REG_SZ /d 'C:\ProgramData\BOINC\' /f /reg:64 >/dev/null
wine reg add "$key" /v INSTALLDIR /t REG_SZ /d 'C:\Program Files\BOINC\' /f /reg:64 >/dev/null
data=$WINEPREFIX/drive_c/ProgramData/BOINC
mkdir -p "$data" "$WINEPREFIX/drive_c/Program Files/BOINC"
printf '%s\r\n' '<?xml version="1.0"?>' '<cc_config>' '  <!-- written by hand -->' '  <log_flags>' \
  '    <cpu_sched>1</cpu_sched>' '    <not_a_flag>1</not_a_flag>' '  </log_flags>' '  <options>' \
  '    <ncpus>3</ncpus>' '  </options>' '</cc_config>' >"$data/cc_config.xml"
printf '%s\r\n' '<?xml version="1.0" encoding="UTF-8" ?>' '<cc_config>' '    <log_flags>' \
  '        <cpu_sched>1</cpu_sched>' '        <task>0</task>' '        <not_a_flag>1</not_a_flag>' \
  '    </log_flags>' '    <options>' '        <ncpus>3</ncpus>' '    </options>' '    <!-- written by hand -->' \
  '</cc_config>' >"$work/expected.xml"

echo "-- Kestrova.exe on the windows platform"
wine "$package/Kestrova.exe" >"$work/program.log" 2>&1 &
pid=$!
find_window() {   # title pattern -> window id, within 60 seconds (Wine starts slowly)
  timeout 60 xdotool search --sync --onlyvisible --name "$1" | head -n1
}
box=$(find_window '^Load cc_config\.xml$') || fail "no load message; program output: $(cat "$work/program.log")"
xdotool windowfocus --sync "$box" key Return
main=$(find_window '^Kestrova$') || fail "the main window did not appear"
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
# Focus starts on the first control of the first page: the first log flag, "task".
xdotool key --delay 150 space alt+s
saved=""
for _ in $(seq 75); do
  if cmp -s "$work/expected.xml" "$data/cc_config.xml"; then saved=1; break; fi
  sleep 0.2
done
[ -n "$saved" ] || fail "the saved file differs:
$(od -c "$data/cc_config.xml")"
echo "saved as expected, CR LF line ends"

# Esc on the tab bar ends the window; it keeps the recent list in the registry.
xdotool windowfocus --sync "$main" key --delay 150 shift+Tab Escape
for _ in $(seq 75); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$pid" 2>/dev/null && fail "Esc did not end the program"
wait "$pid" || fail "the program ended with status $?: $(cat "$work/program.log")"
pid=""
recent=$(wine reg query 'HKCU\Software\Ombrell\Kestrova' /s 2>&1 | tr -d '\r')
grep -qiE 'File1 .*C:[/\\]ProgramData[/\\]BOINC[/\\]cc_config\.xml' <<<"$recent" || fail "recent list not stored: $recent"
echo "PASS: loaded, ticked, saved and ended under Wine"

# Each tab as the windows platform draws it under Wine, the documentation's sample loaded.
echo "-- screenshots"
shots=$root/build/windows/screenshots
rm -rf "$shots"
mkdir -p "$shots"
tools=$root/build/windows/tools
WINEPATH="$(kestrova_wine_path "$package")" WINEQT_PLUGIN_PATH="$(kestrova_wine_path "$package")" timeout -k 5 120 wine "$tools/kestrova_screenshots.exe" \
  "$(kestrova_wine_path "$shots")" "$(kestrova_wine_path "$root/tools/screenshots/sample")" \
  >"$work/shots.log" 2>&1 || fail "screenshots: $(cat "$work/shots.log")"
count=$(find "$shots" -name 'kestrova-*.png' -size +4k | wc -l)
[ "$count" -eq 6 ] || fail "screenshots: $count of 6 tabs written: $(ls -l "$shots")"
echo "6 tabs in $shots"
