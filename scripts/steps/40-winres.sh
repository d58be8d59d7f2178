#!/usr/bin/env bash
# Links a small Windows program with the editor's resources, the way the
# editor's own build links them (cmake/WindowsResources.cmake), and checks
# what the executable carries: the icon in its sizes, the manifest and the
# version record. The same program linked without them must fail the check.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/deps.sh
kestrova_need binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev g++-mingw-w64-x86-64 cmake ninja-build python3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S tests/windows/resources -B "$work" -G Ninja -DCMAKE_SYSTEM_NAME=Windows \
  -DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++ -DCMAKE_RC_COMPILER=x86_64-w64-mingw32-windres \
  -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
cmake --build "$work" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }

echo "-- linked with the resources"
python3 tests/windows/resources/check_resources.py "$work/withresources.exe"
echo "-- linked without them (the check must fail)"
if python3 tests/windows/resources/check_resources.py "$work/withoutresources.exe"; then
  echo "FAIL the check passed an executable without resources" >&2
  exit 1
fi
echo "Windows resources: linked and checked"
