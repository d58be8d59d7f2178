#!/usr/bin/env bash
# Builds the load driver's fuzzer with clang and runs it for a bounded time
# on a scratch copy of the seed corpus.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/deps.sh
kestrova_install_deps test

seconds=${KESTROVA_FUZZ_SECONDS:-60}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTROVA_FUZZ=ON -DKESTROVA_BUILD_APP=OFF -DKESTROVA_WERROR=ON >/dev/null
cmake --build build/fuzz --target fuzz_loaddocument -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
cp tests/fuzz/corpus/* "$work/corpus/"
export ASAN_OPTIONS=detect_leaks=1
if ! build/fuzz/tests/fuzz/fuzz_loaddocument -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus" >"$work/fuzz.log" 2>&1; then
  # The report (the end of it: tail reads all, so no broken pipe ends the
  # script here), and the input that caused it.
  sed -n '/==DIFFER\|ERROR: \|==ABORTING\|deadly signal/,$p' "$work/fuzz.log" | tail -n 150
  for artifact in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
    [ -e "$artifact" ] && { echo "input ($artifact):"; base64 "$artifact"; }
  done
  exit 1
fi
tail -n 6 "$work/fuzz.log"
echo "fuzz_loaddocument: ${seconds}s without a finding"
