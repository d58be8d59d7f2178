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
cp tests/fuzz/corpus/* "$work/"
export ASAN_OPTIONS=detect_leaks=1
build/fuzz/tests/fuzz/fuzz_loaddocument -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -print_final_stats=1 "$work" 2>&1 | tail -n 15
echo "fuzz_loaddocument: ${seconds}s without a finding"
