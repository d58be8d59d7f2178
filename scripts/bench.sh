#!/usr/bin/env bash
# Release builds of the benchmarks: the document's load and save against
# plain TinyXML of the same file, for each input (the fastest of ten
# repetitions of each, which other work on the machine disturbs least; extra
# arguments go to that benchmark, e.g. --benchmark_filter=ncpus), the GUI
# RPC apply to one and to fifty clients (their ratio), the check of a file
# with every option set (its median, against the 1 ms it must stay under),
# the nesting walk before a parse, a save under the save lock, and listing
# fifty projects and opening one's app_config.xml (against 100 ms).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
kestrova_install_deps test
kestrova_need libbenchmark-dev
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTROVA_BENCH=ON -DKESTROVA_BUILD_APP=OFF >/dev/null
cmake --build build/bench --target bench_document bench_rpc bench_check bench_nesting bench_savelock \
  bench_appconfig -j "$(nproc)"
build/bench/tests/bench/bench_document --benchmark_repetitions=10 --benchmark_report_aggregates_only=true \
  --benchmark_out=build/bench/result.csv --benchmark_out_format=csv "$@"

# The fastest of the repetitions, in milliseconds: one row per input that
# both sides measured, by wall-clock time and by CPU time.
awk -F, '
  $1 ~ /_min"?$/ {
    name = $1; gsub(/"/, "", name); sub(/_min$/, "", name)
    side = name; sub(/\/.*/, "", side); input = name; sub(/^[^\/]*\//, "", input)
    real[side, input] = $3; cpu[side, input] = $4
    if (!(input in seen)) { seen[input] = 1; order[++n] = input }
  }
  function row(label, ours, theirs) {
    printf "%-28s %10.3f %10.3f %6.2fx   %10.3f %10.3f %6.2fx\n", label, real[ours, input], real[theirs, input],
           real[ours, input] / real[theirs, input], cpu[ours, input], cpu[theirs, input],
           cpu[ours, input] / cpu[theirs, input]
  }
  END {
    printf "\n%-28s %10s %10s %7s   %10s %10s %7s\n", "input (fastest, ms)", "ours", "TinyXML", "ratio",
           "ours CPU", "TinyXML", "ratio"
    for (i = 1; i <= n; i++) {
      input = order[i]
      if ((("LoadAndRender", input) in real) && (("TinyXmlParseAndPrintToString", input) in real))
        row(input, "LoadAndRender", "TinyXmlParseAndPrintToString")
      if ((("LoadAndSave", input) in real) && (("TinyXmlParseAndPrint", input) in real))
        row(input " (to file)", "LoadAndSave", "TinyXmlParseAndPrint")
    }
  }' build/bench/result.csv

build/bench/tests/bench/bench_rpc --benchmark_format=console | tee build/bench/result-rpc.txt
awk '/ApplyToHosts\/hosts:1\/concurrent:64\// {one=$2} /ApplyToHosts\/hosts:50\/concurrent:64\// {fifty=$2}
     END { if (one > 0) printf "ratio (apply to 50 clients vs to 1, each answering 100 ms late): %.2fx\n", fifty / one }' \
  build/bench/result-rpc.txt

build/bench/tests/bench/bench_check --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=console | tee build/bench/check.txt
awk '/CheckEveryElement\/Newest_median/ {n=$2; u=$3} END { if (n != "") printf "check of every element (median): %s %s, target under 1 ms\n", n, u }' \
  build/bench/check.txt

for bench in bench_nesting bench_savelock bench_appconfig; do
  build/bench/tests/bench/$bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_format=console | grep -E '_median|^Benchmark|^-'
done
