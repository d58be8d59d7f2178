#!/usr/bin/env bash
# Release builds of the benchmarks: the document's load and save against
# plain TinyXML (both timings and their ratio), the GUI RPC apply to one and
# to fifty clients (their ratio), and the check of a file with every option
# set (its median, against the 1 ms it must stay under).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
kestrova_install_deps test
kestrova_need libbenchmark-dev
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTROVA_BENCH=ON -DKESTROVA_BUILD_APP=OFF >/dev/null
cmake --build build/bench --target bench_document bench_rpc bench_check -j "$(nproc)"
build/bench/tests/bench/bench_document --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=console | tee build/bench/result.txt
awk '/LoadAndSave_median/ {k=$2} /TinyXmlParseAndPrint_median/ {t=$2}
     /LoadAndRender_median/ {kr=$2} /TinyXmlParseAndPrintToString_median/ {tr=$2}
     END { if (t > 0) printf "ratio (median, load+save to file vs parse+print to file): %.2fx\n", k / t
           if (tr > 0) printf "ratio (median, load+render in memory vs parse+print to a string): %.2fx\n", kr / tr }' build/bench/result.txt

build/bench/tests/bench/bench_rpc --benchmark_format=console | tee build/bench/result-rpc.txt
awk '/ApplyToHosts\/hosts:1\/concurrent:64\// {one=$2} /ApplyToHosts\/hosts:50\/concurrent:64\// {fifty=$2}
     END { if (one > 0) printf "ratio (apply to 50 clients vs to 1, each answering 100 ms late): %.2fx\n", fifty / one }' \
  build/bench/result-rpc.txt

build/bench/tests/bench/bench_check --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=console | tee build/bench/check.txt
awk '/CheckEveryElement\/Newest_median/ {n=$2; u=$3} END { if (n != "") printf "check of every element (median): %s %s, target under 1 ms\n", n, u }' \
  build/bench/check.txt
