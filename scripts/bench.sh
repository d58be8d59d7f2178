#!/usr/bin/env bash
# Release build of the document benchmark; prints the timings and, for each
# input, ours against TinyXML parse + print of the same file.
# Extra arguments go to the benchmark (e.g. --benchmark_filter=ncpus).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
kestrova_install_deps test
kestrova_need libbenchmark-dev
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTROVA_BENCH=ON -DKESTROVA_BUILD_APP=OFF >/dev/null
cmake --build build/bench --target bench_document -j "$(nproc)"
build/bench/tests/bench/bench_document --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out=build/bench/result.csv --benchmark_out_format=csv "$@"

# Medians, in milliseconds: one row per input that both sides measured.
awk -F, '
  $1 ~ /_median"?$/ {
    name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
    side = name; sub(/\/.*/, "", side); input = name; sub(/^[^\/]*\//, "", input)
    ms[side, input] = $3
    if (!(input in seen)) { seen[input] = 1; order[++n] = input }
  }
  END {
    printf "\n%-26s %12s %12s %7s\n", "input (median)", "ours ms", "TinyXML ms", "ratio"
    for (i = 1; i <= n; i++) {
      input = order[i]
      if ((("LoadAndRender", input) in ms) && (("TinyXmlParseAndPrintToString", input) in ms))
        printf "%-26s %12.3f %12.3f %6.2fx\n", input, ms["LoadAndRender", input],
               ms["TinyXmlParseAndPrintToString", input],
               ms["LoadAndRender", input] / ms["TinyXmlParseAndPrintToString", input]
      if ((("LoadAndSave", input) in ms) && (("TinyXmlParseAndPrint", input) in ms))
        printf "%-26s %12.3f %12.3f %6.2fx\n", input " (to file)", ms["LoadAndSave", input],
               ms["TinyXmlParseAndPrint", input], ms["LoadAndSave", input] / ms["TinyXmlParseAndPrint", input]
    }
  }' build/bench/result.csv
