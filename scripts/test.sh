#!/usr/bin/env bash
# Builds Kestrova with warnings as errors under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test. Installs what it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
kestrova_install_deps test

jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DKESTROVA_BUILD_TESTS=ON -DKESTROVA_WERROR=ON -DKESTROVA_SANITIZE=ON
cmake --build build/test -j "$jobs"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure -j "$jobs"

# Further suites that need builds of their own (cross-compiled, fuzzing,
# real client): each step installs what it needs and fails the run on error.
for step in scripts/steps/*.sh; do
  [ -e "$step" ] || continue
  echo "== ${step##*/}"
  bash "$step"
done
