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

# Suites that need builds of their own (cross-compiled, fuzzing, resources):
# each step installs what it needs; a failed step fails the run at the end.
failed=()
for step in scripts/steps/*.sh; do
  [ -e "$step" ] || continue
  echo "== ${step##*/}"
  bash "$step" || failed+=("${step##*/}")
done

# The Qt Test suites, headless; the real-client test runs alone (port 31416).
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
ctest --test-dir build/test --output-on-failure -j "$jobs" || status=$?
if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed steps: ${failed[*]}" >&2
  exit 1
fi
exit "$status"
