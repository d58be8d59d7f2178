// What a save costs and what of it is the lock: the full fixture's text
// written over the file as the window and kestrova-cli save it (the file's
// lock, the old file read, a temporary file, sync, rename), and taking and
// letting go of the lock alone. Run as root, a save takes root's path
// (resolved one name at a time, the read and the write through the folder
// where that ended); as another user, the same walk without root's checks.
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
BENCHMARK(LockAlone)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
