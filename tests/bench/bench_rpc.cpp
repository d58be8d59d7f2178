// Applying a file to many clients at once against applying it to one: 50
// stand-in servers on loopback that each answer every request 100 ms late.
// The jobs run side by side on the event loop, so fifty should take about
// as long as one. The event loop stays free meanwhile: a 10 ms timer runs
// throughout, and the longest gap between its ticks is reported.
#include "rpc/multiapply.h"
#include "rpc/standin.h"   // tests/rpc

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace kestrova;
using namespace kestrova::test;

namespace {

const QByteArray kConfig = "<cc_config>\n  <options>\n    <ncpus>2</ncpus>\n  </options>\n</cc_config>\n";

void ApplyToHosts(benchmark::State& state)
{
    const int hosts = int(state.range(0));
    const int concurrent = int(state.range(1));
    StandInConfig config;
    config.password = "bench";
    config.replyDelayMs = 100;
    std::vector<std::unique_ptr<CStandInServer>> servers;
    QList<ApplyTarget> targets;
    for (int i = 0; i < hosts; ++i) {
        servers.push_back(std::make_unique<CStandInServer>(config));
        const quint16 port = servers.back()->Listen();
        if (!port) {
            state.SkipWithError("a stand-in could not listen");
            return;
        }
        targets.append({{"127.0.0.1", port}, "bench", {}});
    }

    qint64 longestGap = 0;
    for (auto _ : state) {
        CMultiHostApply apply;
        apply.SetMaxConcurrent(concurrent);
        QEventLoop loop;
        QObject::connect(&apply, &CMultiHostApply::finished, &loop, &QEventLoop::quit);
        QTimer tick;
        QElapsedTimer sinceTick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, sinceTick.restart());
        });
        tick.start(10);
        sinceTick.start();
        apply.Start(targets, kConfig);
        loop.exec();
        for (const HostResult& row : apply.Results()) {
            if (row.outcome != HostOutcome::Applied) {
                state.SkipWithError(qPrintable(row.Text()));
                break;
            }
        }
    }
    state.counters["hosts"] = hosts;
    state.counters["longest_loop_gap_ms"] = double(longestGap);
}
BENCHMARK(ApplyToHosts)
    ->ArgNames({"hosts", "concurrent"})
    ->Args({1, CMultiHostApply::kDefaultMaxConcurrent})
    ->Args({50, CMultiHostApply::kDefaultMaxConcurrent})
    ->Args({50, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
