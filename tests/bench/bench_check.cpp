// The check of a whole configuration: a file with every element the
// catalogue knows set, for the newest client and for the oldest.
#include "support/everyelement.h"

#include "catalogue/check.h"

#include <benchmark/benchmark.h>

using namespace kestrova;

namespace {

const std::string& EveryElement()
{
    static const std::string file = test::EveryElementFile([](const CatalogueEntry&) { return true; });
    return file;
}

void CheckEveryElement(benchmark::State& state, ClientVersion version)
{
    const std::string& file = EveryElement();
    std::size_t findings = 0;
    for (auto _ : state) {
        const std::vector<Finding> found = CheckConfiguration(file, version);
        findings = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["bytes"] = double(file.size());
    state.counters["findings"] = double(findings);
}
BENCHMARK_CAPTURE(CheckEveryElement, Newest, NewestKnownVersion())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CheckEveryElement, Oldest, OldestKnownVersion())->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
