// What the save lock adds to a save: the full fixture's text written over
// the file as the window and kestrova-cli save it (temporary file, sync,
// rename), without and with taking the file's lock first, and taking and
// letting go of the lock alone. Run as root, a save takes root's path
// (resolved one name at a time); as another user, the plain one.
#include "support/files.h"

#include "files/configfile.h"
#include "platform/savelock.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

using namespace kestrova;

namespace {

const QString kFixture = QStringLiteral(KESTROVA_BENCH_DATA);

struct SaveTarget
{
    QTemporaryDir dir;
    QString path = dir.filePath("cc_config.xml");
    std::string text = test::ReadAll(kFixture).toStdString();
    bool ready = test::WriteAll(path, QByteArray::fromStdString(text));
};

void Save(benchmark::State& state)
{
    SaveTarget target;
    for (auto _ : state) {
        if (!target.ready || !SaveConfigText(target.path, target.text))
            state.SkipWithError("the save failed");
    }
}

void LockedSave(benchmark::State& state)
{
    SaveTarget target;
    for (auto _ : state) {
        CSaveLock lock = CSaveLock::Acquire(target.path.toStdU16String());
        if (!target.ready || lock.Status() != CSaveLock::State::Held || !SaveConfigText(target.path, target.text))
            state.SkipWithError("the locked save failed");
    }
}

void LockAlone(benchmark::State& state)
{
    SaveTarget target;
    for (auto _ : state) {
        CSaveLock lock = CSaveLock::Acquire(target.path.toStdU16String());
        if (!target.ready || lock.Status() != CSaveLock::State::Held)
            state.SkipWithError("no lock");
    }
}

} // namespace

BENCHMARK(Save)->Unit(benchmark::kMicrosecond);
BENCHMARK(LockedSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(LockAlone)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
