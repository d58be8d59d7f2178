#!/usr/bin/env bash
# Part of scripts/windows-app.sh, in its Wine prefix (WINEPREFIX): the NSIS
# installer of the package folder (packaging/windows/kestrova.nsi), run
# silently; the installed files, Start-menu entry and uninstall record
# checked; the installed kestrova-cli.exe run on a fixture; then the
# uninstaller, which must leave none of them.
# Usage: installer.sh PACKAGE_FOLDER VERSION
set -euo pipefail
package=$(realpath "$1")
version=$2
root=$(realpath "$(dirname "$0")/../..")
source "$root/scripts/windows.sh"
fail() {
  echo "FAIL: $*"
  exit 1
}

setup=$root/build/windows/kestrova-$version-setup.exe
echo "-- NSIS installer"
makensis -V2 -DVERSION="$version" -DSOURCE="$package" -DOUTFILE="$setup" -DICON="$root/res/kestrova.ico" \
  "$root/packaging/windows/kestrova.nsi" || fail "makensis"
echo "built ${setup#"$root"/} ($(( $(stat -c %s "$setup") / 1024 )) KiB)"

wine "$setup" /S
wineserver -w
installed="$WINEPREFIX/drive_c/Program Files/Kestrova"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kestrova"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrova'
for file in Kestrova.exe kestrova-cli.exe kestrova-cli-network.dll Qt6Widgets.dll platforms/qwindows.dll \
            uninstall.exe; do
  [ -f "$installed/$file" ] || fail "not installed: Program Files\\Kestrova\\$file"
done
[ -f "$menu/Kestrova.lnk" ] || fail "no Start-menu entry: $(ls -R "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu" 2>&1)"
wine reg query "$uninstall_key" /v UninstallString /reg:64 >/dev/null 2>&1 || fail "no uninstall record"
echo "installed under Program Files\\Kestrova, with a Start-menu entry and an uninstall record"

# The installed program, from its installed folder, on a fixture.
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
printf '%s\n' '<cc_config>' '<options><ncpus>0x10</ncpus></options>' '<log_flags><task>0</task></log_flags>' \
  '</cc_config>' >"$fixture/cc_config.xml"
# show prints the file as a save on Windows writes it: CR LF line ends.
printf '%s\r\n' '<?xml version="1.0" encoding="UTF-8" ?>' '<cc_config>' '    <log_flags>' '        <task>0</task>' \
  '    </log_flags>' '    <options>' '        <ncpus>16</ncpus>' '    </options>' '</cc_config>' >"$fixture/expected.xml"
wine "$installed/kestrova-cli.exe" show --file "$(kestrova_wine_path "$fixture/cc_config.xml")" >"$fixture/shown.xml" \
  2>"$fixture/stderr.txt" || fail "installed kestrova-cli show: $(cat "$fixture/stderr.txt")"
cmp -s "$fixture/expected.xml" "$fixture/shown.xml" || fail "installed kestrova-cli show printed:
$(od -c "$fixture/shown.xml")"
got=$(wine "$installed/kestrova-cli.exe" get options.ncpus --file "$(kestrova_wine_path "$fixture/cc_config.xml")" \
  2>&1 | tr -d '\r')
[ "$got" = 16 ] || fail "installed kestrova-cli get options.ncpus printed: $got"
echo "the installed kestrova-cli.exe shows and reads the fixture"

wine "$installed/uninstall.exe" /S
wineserver -w
# The uninstaller copies itself away and goes on from there: wait for it.
for _ in $(seq 50); do
  [ -e "$installed" ] || break
  sleep 0.2
done
[ ! -e "$installed" ] || fail "left after uninstalling: $(ls -R "$installed")"
[ ! -e "$menu" ] || fail "Start-menu entry left after uninstalling"
! wine reg query "$uninstall_key" /reg:64 >/dev/null 2>&1 || fail "uninstall record left"
echo "PASS: installed, ran and uninstalled under Wine"
