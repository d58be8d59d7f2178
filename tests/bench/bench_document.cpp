// Load + save through the pages against plain TinyXML parse + print of the
// same file, measured in the same run: the full fixture, files of 1,000 to
// 100,000 elements of one kind for each page, and the fixture with a block
// of elements that no page edits.
#include "support/files.h"
#include "support/pagefixture.h"

#include "document/configdocument.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kestrova;

namespace {

const QString kFixture = QStringLiteral(KESTROVA_BENCH_DATA);

void LoadAndSave(benchmark::State& state, const QString& input)
{
    test::BoundPageSet pages;
    test::MessageLog log;
    QTemporaryDir dir;
    const QString output = dir.filePath("cc_config.xml");
    for (auto _ : state) {
        log.messages.clear();
        if (!LoadDocument(input, pages.List(), pages.kept, log.Owner())
            || !SaveDocument(output, pages.List(), pages.kept))
            state.SkipWithError("load or save failed");
    }
}

void TinyXmlParseAndPrint(benchmark::State& state, const QString& input)
{
    QTemporaryDir dir;
    const std::string in = input.toStdString();
    const std::string output = dir.filePath("cc_config.xml").toStdString();
    for (auto _ : state) {
        TiXmlDocument document;
        if (!document.LoadFile(in.c_str()) || !document.SaveFile(output.c_str()))
            state.SkipWithError("parse or print failed");
    }
}

// The same without the file write: what the pages and the printer cost,
// apart from the durable replace of the file (temporary file, sync, rename).
void LoadAndRender(benchmark::State& state, const QString& input)
{
    test::BoundPageSet pages;
    test::MessageLog log;
    for (auto _ : state) {
        log.messages.clear();
        if (!LoadDocument(input, pages.List(), pages.kept, log.Owner()))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(RenderDocument(pages.List(), pages.kept));
    }
}

void TinyXmlParseAndPrintToString(benchmark::State& state, const QString& input)
{
    const std::string in = input.toStdString();
    for (auto _ : state) {
        TiXmlDocument document;
        if (!document.LoadFile(in.c_str()))
            state.SkipWithError("parse failed");
        TiXmlPrinter printer;
        document.Accept(&printer);
        benchmark::DoNotOptimize(printer.Str());
    }
}

// One element kind per page, each repeated: the element line for number i.
struct Kind
{
    const char* name;
    const char* open;    // around the repeated lines
    const char* close;
    std::string (*line)(int i);
};
const Kind kKinds[] = {
    {"log_flags", "<log_flags>\n", "</log_flags>\n",
     [](int) { return std::string("<cpu_sched>1</cpu_sched>\n"); }},
    {"option_flags", "<options>\n", "</options>\n", [](int) { return std::string("<no_gpus>1</no_gpus>\n"); }},
    {"exclusive_app", "<options>\n", "</options>\n",
     [](int i) { return "<exclusive_app>app" + std::to_string(i) + ".exe</exclusive_app>\n"; }},
    {"ncpus", "<options>\n", "</options>\n", [](int i) { return "<ncpus>" + std::to_string(i + 1) + "</ncpus>\n"; }},
    {"proxy", "<options>\n<proxy_info>\n", "</proxy_info>\n</options>\n",
     [](int i) { return "<http_server_name>proxy" + std::to_string(i) + ".example.org</http_server_name>\n"; }},
};
constexpr int kSizes[] = {1000, 10000, 100000};

QByteArray Repeated(const Kind& kind, int count)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<cc_config>\n";
    text += kind.open;
    for (int i = 0; i < count; ++i)
        text += "    " + kind.line(i);
    text += kind.close;
    text += "</cc_config>\n";
    return QByteArray::fromStdString(text);
}

// The fixture with `count` lines of elements that no page edits at the
// end of its options section.
QByteArray WithUnknownBlock(int count)
{
    QByteArray text = test::ReadAll(kFixture);
    QByteArray block;
    for (int i = 0; i < count; ++i) {
        const QByteArray name = "future_option_" + QByteArray::number(i);
        block += "        <" + name + ">value " + QByteArray::number(i) + "</" + name + ">\n";
    }
    const qsizetype end = text.lastIndexOf("    </options>");
    return end < 0 ? QByteArray() : text.insert(end, block);
}

// Milliseconds, and the fastest repetition besides mean and median: on a
// machine that runs other work too, the fastest run is the one least
// disturbed by it.
benchmark::internal::Benchmark* Configure(benchmark::internal::Benchmark* benchmark)
{
    return benchmark->Unit(benchmark::kMillisecond)->ComputeStatistics("min", [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
    });
}

void RegisterPair(const std::string& name, const QString& input)
{
    Configure(benchmark::RegisterBenchmark(("LoadAndRender/" + name).c_str(), LoadAndRender, input));
    Configure(benchmark::RegisterBenchmark(("TinyXmlParseAndPrintToString/" + name).c_str(),
                                           TinyXmlParseAndPrintToString, input));
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    Configure(benchmark::RegisterBenchmark("LoadAndSave/fixture", LoadAndSave, kFixture));
    Configure(benchmark::RegisterBenchmark("TinyXmlParseAndPrint/fixture", TinyXmlParseAndPrint, kFixture));
    RegisterPair("fixture", kFixture);

    const QString unknown = dir.filePath("unknown.xml");
    const QByteArray withBlock = WithUnknownBlock(1000);
    if (withBlock.isEmpty() || !test::WriteAll(unknown, withBlock))
        return 1;
    RegisterPair("fixture+1000_unknown", unknown);

    for (const Kind& kind : kKinds) {
        for (int size : kSizes) {
            const std::string name = std::string(kind.name) + "/" + std::to_string(size);
            const QString path = dir.filePath(QString::fromStdString(kind.name) + QString::number(size) + ".xml");
            if (!test::WriteAll(path, Repeated(kind, size)))
                return 1;
            RegisterPair(name, path);
        }
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
