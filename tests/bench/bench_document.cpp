// Load + save of a full cc_config.xml through the pages, against plain
// TinyXML parse + print of the same file, measured in the same run.
#include "support/pagefixture.h"

#include "document/configdocument.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <tinyxml.h>

using namespace kestrova;

namespace {

const QString kInput = QStringLiteral(KESTROVA_BENCH_DATA);

void LoadAndSave(benchmark::State& state)
{
    test::BoundPageSet pages;
    test::MessageLog log;
    QTemporaryDir dir;
    const QString output = dir.filePath("cc_config.xml");
    for (auto _ : state) {
        log.messages.clear();
        if (!LoadDocument(kInput, pages.List(), log.Owner()) || !SaveDocument(output, pages.List()))
            state.SkipWithError("load or save failed");
    }
}
BENCHMARK(LoadAndSave);

void TinyXmlParseAndPrint(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string input = kInput.toStdString();
    const std::string output = dir.filePath("cc_config.xml").toStdString();
    for (auto _ : state) {
        TiXmlDocument document;
        if (!document.LoadFile(input.c_str()) || !document.SaveFile(output.c_str()))
            state.SkipWithError("parse or print failed");
    }
}
BENCHMARK(TinyXmlParseAndPrint);

} // namespace

BENCHMARK_MAIN();
