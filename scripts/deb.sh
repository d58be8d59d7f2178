#!/usr/bin/env bash
# The Debian package: a Release build installed under /usr and packed by
# CPack (cmake/DebianPackage.cmake), dependencies from dpkg-shlibdeps,
# checked by lintian (errors fail the step, warnings are listed), then
# unpacked into a root of its own: kestrova-cli run from there (a command
# on the file, and one that loads its GUI RPC module), and the window started
# from there on a virtual X server, in a private mount and network namespace
# (scripts/sandbox.sh), up to its load message and main window.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
elapsed() { echo "($(( $(date +%s) - started )) s)"; }
source scripts/deps.sh
kestrova_install_deps test
kestrova_need dpkg-dev lintian file
root_dir=$PWD

build=build/deb
# Debian's build flags with every hardening option (fortified functions, bind
# now, stack protector), without -g since the binaries are stripped; their
# -O2 replaces Release's -O3. -Wno-restrict: GCC 12's false alarm in
# std::string at -O2 and up (see CMakeLists.txt).
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1" | sed 's/\(^\| \)-g\( \|$\)/ /'; }
cxxflags="$(flags CPPFLAGS) $(flags CXXFLAGS) -Wno-restrict"
ldflags=$(flags LDFLAGS)
# Only what the package installs is built (no tests, no tools), and CPack's
# install does not build the rest: CMAKE_SKIP_INSTALL_ALL_DEPENDENCY.
mkdir -p build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
  -DCMAKE_INSTALL_PREFIX=/usr -DKESTROVA_WERROR=ON -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "${KESTROVA_JOBS:-2}" --target kestrova kestrova-cli kestrova-cli-network \
  kestrova-cli-completion | grep -vE '^\[[0-9]+/[0-9]+\] ' || true
[ "${PIPESTATUS[0]}" -eq 0 ] || { echo "FAIL: the package's build"; exit 1; }
echo "-- built $(elapsed)"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/kestrova_${version}_amd64.deb
rm -f "$deb"
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }
[ -f "$deb" ] || { echo "FAIL: cpack made no $deb: $(ls "$build"/*.deb 2>&1)"; exit 1; }
echo "-- $deb $(elapsed)"
dpkg-deb -f "$deb" Package Version Architecture Depends Recommends

status=0
fail() {
  echo "FAIL: $*"
  status=1
}
for path in ./usr/bin/kestrova ./usr/bin/kestrova-cli ./usr/share/man/man1/kestrova.1.gz ./usr/share/man/man1/kestrova-cli.1.gz \
            ./usr/share/bash-completion/completions/kestrova-cli ./usr/share/applications/kestrova.desktop \
            ./usr/share/icons/hicolor/48x48/apps/kestrova.png ./usr/share/icons/hicolor/scalable/apps/kestrova.svg \
            ./usr/share/doc/kestrova/copyright ./usr/share/doc/kestrova/changelog.gz; do
  dpkg-deb -c "$deb" | awk '{print $6}' | grep -qxF "$path" || fail "not in the package: $path"
done
dpkg-deb -c "$deb" | awk '{print $6}' | grep -qE '^\./usr/lib/.*kestrova/kestrova-cli-network\.so$' \
  || fail "not in the package: the GUI RPC module kestrova-cli-network.so"
depends=$(dpkg-deb -f "$deb" Depends)
# The package names alone, one a line, matched whole (libstdc++6 holds no pattern).
names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
for lib in libc6 libqt6core6 libqt6network6 libqt6widgets6 libstdc++6; do
  grep -qxF "$lib" <<<"$names" || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = boinc-client ] || fail "Recommends is not boinc-client"

echo "-- lintian $(elapsed)"
lintian --tag-display-limit 0 "$deb" >"$build/lintian.log" 2>&1 || true
cat "$build/lintian.log"
grep -q '^E: ' "$build/lintian.log" && fail "lintian reports errors"
echo "lintian: $(grep -c '^E: ' "$build/lintian.log") errors, $(grep -c '^W: ' "$build/lintian.log") warnings"

echo "-- the unpacked programs $(elapsed)"
# Installed into a root of its own.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
printf '%s\n' '<cc_config>' '<options><ncpus>0x10</ncpus></options>' '</cc_config>' >"$work/cc_config.xml"
shown=$("$work/root/usr/bin/kestrova-cli" show --file "$work/cc_config.xml" 2>&1) || fail "installed kestrova-cli show: $shown"
grep -qxF '        <ncpus>16</ncpus>' <<<"$shown" || fail "installed kestrova-cli show printed: $shown"
# A port nothing listens on: the module loads and reports the client unreachable (3).
rc=0
out=$("$work/root/usr/bin/kestrova-cli" pull --host 127.0.0.1:9 2>&1) || rc=$?
[ "$rc" -eq 3 ] || fail "installed kestrova-cli pull (module from the package) ended with $rc: $out"
echo "the installed kestrova-cli shows the file and loads its GUI RPC module"

if [ "$(id -u)" -ne 0 ]; then
  echo "not run: the installed window's start (needs root for a private mount namespace)"
else
  timeout -k 5 120 unshare -m -n bash scripts/deb/window.sh "$work/root/usr/bin/kestrova" || status=1
fi
echo "Debian package step: $(( $(date +%s) - started )) s"
exit $status
