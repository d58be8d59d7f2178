#!/usr/bin/env bash
# Builds the client layer's Windows implementation with the mingw-w64 cross
# compiler and runs its tests under Wine in a fresh prefix, without a
# display: the installer's registry values in both views, the drive types,
# the no-share open and the launch's argument quoting on the real calls.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$(date +%s)

source scripts/deps.sh
kestrova_need g++-mingw-w64-x86-64 wine wine64

tmp=$(mktemp -d)
export WINEPREFIX="$tmp/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# The prefix comes up while the programs compile.
wineboot -i >"$tmp/wineboot.log" 2>&1 &
boot=$!

cxx=(x86_64-w64-mingw32-g++ -std=c++20 -municode -static -O1 -Wall -Wextra -Werror -Isrc)
"${cxx[@]}" src/platform/winplatform.cpp src/client/lookup.cpp src/client/apply.cpp \
  tests/windows/test_winplatform.cpp -o "$tmp/test_winplatform.exe" -lshell32 -lole32
"${cxx[@]}" tests/windows/argrecorder.cpp -o "$tmp/argrecorder.exe"

wait "$boot" || { cat "$tmp/wineboot.log"; exit 1; }
wineserver -w

key='HKLM\SOFTWARE\Space Sciences Laboratory, U.C. Berkeley\BOINC Setup'
set_value() { wine reg add "$key" /v "$2" /t REG_SZ /d "$3" /f "/reg:$1" >/dev/null; }
delete_value() { wine reg delete "$key" /v "$2" /f "/reg:$1" >/dev/null; }
status=0
# A run that ends without the program's summary line never got to run its
# checks (Wine now and then fails to start a program): it is tried once more.
# A run that reports failures is not.
run() {
  echo "-- test_winplatform $1"
  local out attempt
  for attempt in 1 2; do
    out=$(wine "$tmp/test_winplatform.exe" "$@" 2>&1) && { printf '%s\n' "$out"; return; }
    printf '%s\n' "$out"
    grep -q '^done: ' <<<"$out" && break
    echo "(no summary line: Wine did not start the program; attempt $attempt)"
  done
  status=1
}

# Drives of every kind: D: optical, E: removable, F: network, G: RAM disk.
drives='HKLM\Software\Wine\Drives'
for entry in d:cdrom e:floppy f:network g:ramdisk; do
  letter=${entry%%:*}
  mkdir -p "$tmp/drive_$letter"
  ln -s "$tmp/drive_$letter" "$WINEPREFIX/dosdevices/$letter:"
  # In the 64-bit view, which the test reads: with Wine's 32-bit half
  # installed, a plain "wine reg" writes the redirected 32-bit one.
  wine reg add "$drives" /v "$letter:" /d "${entry#*:}" /f /reg:64 >/dev/null
done
# \\<host>\share\ is a folder in the prefix.
host="pc 2&'x^%"
mkdir -p "$WINEPREFIX/dosdevices/unc/$host/share"
work="$WINEPREFIX/drive_c/kestrova"
mkdir -p "$work/data" "$work/bin"
cp "$tmp/argrecorder.exe" "$work/bin/boinccmd.exe"
wineserver -k; wineserver -w

# Only the 32-bit view holds the key.
set_value 32 DATADIR 'C:\boinc 32\data\'
set_value 32 INSTALLDIR 'C:\boinc 32\bin\'
run lookup 'C:\boinc 32\data\' 'C:\boinc 32\bin\'

# The 64-bit view wins.
set_value 64 DATADIR 'C:\kestrova\data\'
set_value 64 INSTALLDIR 'C:\kestrova\bin\'
run lookup 'C:\kestrova\data\' 'C:\kestrova\bin\'

# 4095 characters and the NUL fill the 8192-byte buffer; one more is too many.
fits="C:\\$(printf 'a%.0s' $(seq 4092))"
too_long="C:\\$(printf 'b%.0s' $(seq 4093))"
set_value 64 DATADIR "$fits"
set_value 64 INSTALLDIR "$too_long"
run lookup "$fits" ''

# No DATADIR in the 64-bit view: the installation folder, although the
# 32-bit view still has one. An empty DATADIR is kept.
delete_value 64 DATADIR
set_value 64 INSTALLDIR 'C:\kestrova\bin\'
run lookup 'C:\kestrova\bin\' 'C:\kestrova\bin\'
set_value 64 DATADIR ''
run lookup '' 'C:\kestrova\bin\'

set_value 64 DATADIR 'C:\kestrova\data\'
run platform 'C:\kestrova\' "$host"

echo "Windows step: $(( $(date +%s) - started )) s"
exit $status
