#!/usr/bin/env bash
# Builds the fuzzers with clang and runs each for a bounded time on a scratch
# copy of the seed corpus: the load driver (with BOINC's own reader from
# libboinc-app-dev linked in, to say what a save changes for the client),
# then the check of a file, then the nesting walk against TinyXML's own
# depth.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/deps.sh
kestrova_install_deps test

seconds=${KESTROVA_FUZZ_SECONDS:-60}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTROVA_FUZZ=ON -DKESTROVA_BUILD_APP=OFF -DKESTROVA_WERROR=ON >/dev/null
cmake --build build/fuzz --target fuzz_loaddocument fuzz_check fuzz_nesting -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=1

# fuzz TARGET SECONDS
fuzz() {
  local target=$1 time=$2 dir="$work/$1"
  mkdir -p "$dir/corpus"
  cp tests/fuzz/corpus/* "$dir/corpus/"
  if ! "build/fuzz/tests/fuzz/$target" -max_total_time="$time" -max_len=4096 -timeout=10 \
      -artifact_prefix="$dir/" -print_final_stats=1 "$dir/corpus" >"$dir/fuzz.log" 2>&1; then
    # The whole report, and the input that caused it.
    # The end of it: tail reads all, so no broken pipe ends the script here.
    sed -n '/==DIFFER\|ERROR: \|==ABORTING\|deadly signal/,$p' "$dir/fuzz.log" | tail -n 150
    for artifact in "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-*; do
      [ -e "$artifact" ] && { echo "input ($artifact):"; base64 "$artifact"; }
    done
    return 1
  fi
  tail -n 6 "$dir/fuzz.log"
  echo "$target: ${time}s without a finding"
}

fuzz fuzz_loaddocument "$seconds"
# Half the time: the check is a smaller surface than the pages.
fuzz fuzz_check "$(( (seconds + 1) / 2 ))"
# A third: one walk over the text.
fuzz fuzz_nesting "$(( (seconds + 2) / 3 ))"
