// The GPUs page: GPU exclusions and coprocessors as table rows, loaded
// as the client reads them, saved in the client's order, refused rows
// reported and left out.
#include "catalogue/catalogue.h"
#include "document/configdocument.h"
#include "pages/pagegpus.h"
#include "support/files.h"
#include "support/lineend.h"
#include "support/pagefixture.h"
#include "support/sectionio.h"

#include <QTest>

using namespace kestrova;
using namespace kestrova::test;

namespace {

const QString kGpus = QStringLiteral(KESTROVA_TEST_DATA "/gpus.xml");
const QString kGpusSaved = QStringLiteral(KESTROVA_TEST_DATA "/gpus-saved.xml");

constexpr int kExclude = CPageGpus::kExcludeGpuId;
constexpr int kCoproc = CPageGpus::kCoprocId;

const CPageGpus::GpuTable& TableOf(const CPageGpus& page, int id)
{
    for (const CPageGpus::GpuTable& table : page.Tables()) {
        if (table.id == id)
            return table;
    }
    throw std::logic_error("no such table");
}

QStringList Names(const CPageGpus::GpuTable& table)
{
    QStringList out;
    for (const TableColumn& column : table.columns)
        out << column.name;
    return out;
}

// A row of a table from its shown cells; the hidden cell empty unless given.
QStringList Row(QStringList cells, int columns)
{
    cells.resize(columns);
    return cells;
}

} // namespace

class TestPageGpus : public QObject
{
    Q_OBJECT

    MessageLog log;

private slots:
    void init() { log.messages.clear(); }

    // The columns are the catalogue's children in its (the client's)
    // order, with its tool tips; the rest of an element rides in a hidden
    // last column.
    void columnsFollowTheCatalogue()
    {
        Bound<CPageGpus> b;
        const PageTemplate& t = b.page.Template();
        QCOMPARE(t.templateId, 134);
        QCOMPARE(QString(t.title), QString("GPUs"));
        QVERIFY2(t.width >= 316 && t.height >= 183, "the page is at least as large as the others");

        QCOMPARE(Names(TableOf(b.page, kExclude)), (QStringList{"url", "device_num", "type", "app", "kept"}));
        QCOMPARE(Names(TableOf(b.page, kCoproc)),
                 (QStringList{"type", "count", "peak_flops", "device_nums", "non_gpu", "kept"}));
        for (const CPageGpus::GpuTable& table : b.page.Tables()) {
            QVERIFY2(table.columns.back().hidden, table.element);
            const std::string section = std::string("options.") + table.element;
            for (std::size_t i = 0; i + 1 < table.columns.size(); ++i) {
                const TableColumn& column = table.columns[i];
                QVERIFY2(!column.hidden, qPrintable(column.name));
                const CatalogueEntry* entry = FindOption(section, column.name.toStdString());
                QVERIFY2(entry, qPrintable(column.name));
                QVERIFY2(column.toolTip.startsWith(OptionToolTip(*entry)), qPrintable(column.toolTip));
            }
        }
        QCOMPARE(TableOf(b.page, kExclude).columns[2].choices,
                 (QStringList{"all", "NVIDIA", "ATI", "intel_gpu", "apple_gpu"}));
        QVERIFY2(TableOf(b.page, kExclude).columns[2].toolTip.contains("apple_gpu: read by clients since 8.0"),
                 qPrintable(TableOf(b.page, kExclude).columns[2].toolTip));
    }

    // Two exclusions and a coproc, one row each in document order, the
    // last of a repeated child counting, numbers as the client reads
    // them, the rest kept in the hidden cell; saved in the client's order
    // after the other pages' elements; a save of the saved file is the same.
    void loadsAndSavesTheFile()
    {
        BoundPageSet set;
        QVERIFY(LoadDocument(kGpus, set.List(), set.kept, log.Owner()));
        const MemoryControls& controls = set.ControlsOf(set.pages.gpus);
        QCOMPARE(controls.TableRows(kExclude),
                 (QList<QStringList>{
                     {"https://einsteinathome.org/", "8", "NVIDIA", "all", ""},
                     {"https://milkyway.cs.rpi.edu/milkyway/", "all", "all", "milkyway_nbody",
                      "<exclude_gpu><!-- the n-body application only --></exclude_gpu>"},
                 }));
        QCOMPARE(controls.TableRows(kCoproc),
                 (QList<QStringList>{{"miner_asic", "8", "1e12", "0 1", "yes",
                                      "<coproc kind=\"asic\"><coproc_opencl><name>Asic</name>"
                                      "<global_mem_size>1024</global_mem_size></coproc_opencl>"
                                      "<future_child>7</future_child><req_secs>3</req_secs></coproc>"}}));
        QVERIFY2(set.kept.IsEmpty(), "the page owns both elements: nothing of them is kept apart");

        const QByteArray saved = QByteArray::fromStdString(RenderDocument(set.List(), set.kept));
        QCOMPARE(saved, WithSavedLineEnds(ReadAll(kGpusSaved)));
        for (const auto& c : set.controls)
            QCOMPARE(c->messages, QList<Message>{});

        BoundPageSet again;
        QVERIFY(ParseDocument(saved, "saved.xml", again.List(), again.kept, log.Owner()));
        QCOMPARE(again.ControlsOf(again.pages.gpus).TableRows(kCoproc), controls.TableRows(kCoproc));
        QCOMPARE(QByteArray::fromStdString(RenderDocument(again.List(), again.kept)), saved);

        // A section without them empties both tables.
        LoadXml(set.pages.gpus, "<options><ncpus>1</ncpus></options>");
        QCOMPARE(controls.TableRows(kExclude), QList<QStringList>{});
        QCOMPARE(controls.TableRows(kCoproc), QList<QStringList>{});
    }

    // Cells as typed, written as the client reads them: "all", "no" and
    // empty cells left out, numbers in decimal, device numbers one blank apart.
    void writtenCells_data()
    {
        QTest::addColumn<int>("table");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("saved");

        QTest::newRow("exclusion of every GPU of a project")
            << kExclude << QStringList{" https://a.org/ ", "all", "all", "all"}
            << QStringList{"exclude_gpu/url=https://a.org/"};
        QTest::newRow("exclusion with every cell, empty ones for all")
            << kExclude << QStringList{"https://a.org/", "07", "intel_gpu", "app1"}
            << QStringList{"exclude_gpu/url=https://a.org/", "exclude_gpu/device_num=7", "exclude_gpu/type=intel_gpu",
                           "exclude_gpu/app=app1"};
        QTest::newRow("highest device") << kExclude << QStringList{"u", "63", "", ""}
                                        << QStringList{"exclude_gpu/url=u", "exclude_gpu/device_num=63"};
        QTest::newRow("device as a C literal") << kExclude << QStringList{"u", "0x3", "", ""}
                                               << QStringList{"exclude_gpu/url=u", "exclude_gpu/device_num=3"};
        QTest::newRow("octal device") << kExclude << QStringList{"u", "010", "", ""}
                                      << QStringList{"exclude_gpu/url=u", "exclude_gpu/device_num=8"};
        // The client takes any device number below 0 for every device.
        QTest::newRow("negative device is every device") << kExclude << QStringList{"u", "-5", "", ""}
                                                         << QStringList{"exclude_gpu/url=u"};
        QTest::newRow("coproc with every cell")
            << kCoproc << QStringList{"asic", "64", "2.5e9", "  3   0 ", "yes"}
            << QStringList{"coproc/type=asic", "coproc/count=64", "coproc/peak_flops=2.5e9", "coproc/device_nums=3 0",
                           "coproc/non_gpu=1"};
        QTest::newRow("coproc of a type only") << kCoproc << QStringList{"asic", "", "", "", "no"}
                                               << QStringList{"coproc/type=asic"};
        QTest::newRow("count as a C literal") << kCoproc << QStringList{"asic", "0x10"}
                                              << QStringList{"coproc/type=asic", "coproc/count=16"};
    }
    void writtenCells()
    {
        QFETCH(int, table);
        QFETCH(QStringList, cells);
        QFETCH(QStringList, saved);
        Bound<CPageGpus> b;
        b.controls.SetTableRows(table, {Row(cells, int(TableOf(b.page, table).columns.size()))});
        QCOMPARE(Saved(b.page), saved);
        QCOMPARE(b.controls.messages, QList<Message>{});
    }

    // Each refused row gets one message and is left out; the rows around
    // it are written.
    void refusedRows_data()
    {
        QTest::addColumn<int>("table");
        QTest::addColumn<QStringList>("cells");   // the second row's, between two good ones
        QTest::addColumn<QString>("message");

        QTest::newRow("exclusion without URL")
            << kExclude << QStringList{"  ", "1", "all", "all"}
            << "Invalid exclude_gpu value: row 2: no project URL";
        QTest::newRow("device 64, which crashes older clients")
            << kExclude << QStringList{"https://b.org/", "64", "all", "all"}
            << "Invalid exclude_gpu value: row 2 (https://b.org/): device 64 is not a number from 0 to 63 or all";
        QTest::newRow("device not a whole number")
            << kExclude << QStringList{"https://b.org/", "1.5", "", ""}
            << "Invalid exclude_gpu value: row 2 (https://b.org/): device 1.5 is not a number from 0 to 63 or all";
        QTest::newRow("device with trailing text") << kExclude << QStringList{"https://b.org/", "1x", "", ""}
                                                   << "Invalid exclude_gpu value: row 2 (https://b.org/): device 1x is "
                                                      "not a number from 0 to 63 or all";
        QTest::newRow("type in other capitals")
            << kExclude << QStringList{"https://b.org/", "all", "nvidia", "all"}
            << "Invalid exclude_gpu value: row 2 (https://b.org/): type nvidia is not all, NVIDIA, ATI, intel_gpu, "
               "apple_gpu or the type of a coprocessor row (capitals count)";
        QTest::newRow("several faults, one message")
            << kExclude << QStringList{"", "99", "GPU", ""}
            << "Invalid exclude_gpu value: row 2: no project URL; device 99 is not a number from 0 to 63 or all; "
               "type GPU is not all, NVIDIA, ATI, intel_gpu, apple_gpu or the type of a coprocessor row (capitals count)";
        QTest::newRow("coproc without type") << kCoproc << QStringList{"", "1", "", "", ""}
                                             << "Invalid coproc value: row 2: no type";
        QTest::newRow("count 0") << kCoproc << QStringList{"b", "0", "", "", ""}
                                 << "Invalid coproc value: row 2 (b): count 0 is not a number from 1 to 64";
        QTest::newRow("count 65") << kCoproc << QStringList{"b", "65", "", "", ""}
                                  << "Invalid coproc value: row 2 (b): count 65 is not a number from 1 to 64";
        QTest::newRow("peak FLOPS not a number")
            << kCoproc << QStringList{"b", "", "fast", "", ""}
            << "Invalid coproc value: row 2 (b): peak FLOPS fast is not a number of 0 or more";
        QTest::newRow("peak FLOPS negative")
            << kCoproc << QStringList{"b", "", "-1e9", "", ""}
            << "Invalid coproc value: row 2 (b): peak FLOPS -1e9 is not a number of 0 or more";
        QTest::newRow("device numbers with commas")
            << kCoproc << QStringList{"b", "", "", "0,1", ""}
            << "Invalid coproc value: row 2 (b): device number list 0,1 is not up to 64 numbers from 0 to 63 separated "
               "by blanks";
        QTest::newRow("device number 64")
            << kCoproc << QStringList{"b", "", "", "0 64", ""}
            << "Invalid coproc value: row 2 (b): device number list 0 64 is not up to 64 numbers from 0 to 63 separated "
               "by blanks";
        QTest::newRow("not a GPU neither yes nor no")
            << kCoproc << QStringList{"b", "", "", "", "1"}
            << "Invalid coproc value: row 2 (b): not a GPU 1 is not yes or no";
        QTest::newRow("type of an earlier row")
            << kCoproc << QStringList{"a", "2", "", "", ""}
            << "Invalid coproc value: row 2 (a): type a is that of row 1 already";
        QTest::newRow("kept part of another element")
            << kCoproc << QStringList{"b", "", "", "", "", "<exclude_gpu/>"}
            << "Invalid coproc value: row 2 (b): the kept part is not one <coproc> element: <exclude_gpu/>";
        QTest::newRow("kept part of two elements")
            << kCoproc << QStringList{"b", "", "", "", "", "<coproc/><coproc><req_secs>1</req_secs></coproc>"}
            << "Invalid coproc value: row 2 (b): the kept part is not one <coproc> element: "
               "<coproc/><coproc><req_secs>1</req_secs></coproc>";
        QTest::newRow("kept part that is no XML")
            << kCoproc << QStringList{"b", "", "", "", "", "<coproc><req_secs>"}
            << "Invalid coproc value: row 2 (b): the kept part is not one <coproc> element: <coproc><req_secs>";
        QTest::newRow("kept part with a shown child")
            << kCoproc << QStringList{"b", "", "", "", "", "<coproc><count>3</count></coproc>"}
            << "Invalid coproc value: row 2 (b): the kept part holds <count>, which a column shows";
    }
    void refusedRows()
    {
        QFETCH(int, table);
        QFETCH(QStringList, cells);
        QFETCH(QString, message);
        Bound<CPageGpus> b;
        const int columns = int(TableOf(b.page, table).columns.size());
        const bool exclusion = table == kExclude;
        const QStringList first = Row(exclusion ? QStringList{"https://a.org/"} : QStringList{"a"}, columns);
        const QStringList last = Row(exclusion ? QStringList{"https://c.org/"} : QStringList{"c"}, columns);
        b.controls.SetTableRows(table, {first, Row(cells, columns), last});

        const QStringList saved = Saved(b.page);
        const QStringList expected = exclusion ? QStringList{"exclude_gpu/url=https://a.org/", "exclude_gpu/url=https://c.org/"}
                                               : QStringList{"coproc/type=a", "coproc/type=c"};
        QCOMPARE(saved, expected);
        QCOMPARE(b.controls.messages, (QList<Message>{{message, "Save GPUs", MessageKind::Error}}));
    }

    // An exclusion may name a coprocessor of the same file by its type, as
    // the client takes it; capitals count there too.
    void exclusionOfACoprocessor_data()
    {
        QTest::addColumn<QStringList>("coprocTypes");
        QTest::addColumn<bool>("written");
        QTest::newRow("a coprocessor row of that type") << QStringList{"other", " miner_asic "} << true;
        QTest::newRow("no coprocessor rows") << QStringList{} << false;
        QTest::newRow("other capitals") << QStringList{"Miner_ASIC"} << false;
    }
    void exclusionOfACoprocessor()
    {
        QFETCH(QStringList, coprocTypes);
        QFETCH(bool, written);
        Bound<CPageGpus> b;
        const int columns = int(TableOf(b.page, kCoproc).columns.size());
        QList<QStringList> coprocs;
        for (const QString& type : coprocTypes)
            coprocs << Row({type}, columns);
        b.controls.SetTableRows(kCoproc, coprocs);
        b.controls.SetTableRows(kExclude, {Row({"https://a.org/", "all", "miner_asic"},
                                               int(TableOf(b.page, kExclude).columns.size()))});
        const QStringList saved = Saved(b.page);
        QCOMPARE(saved.contains("exclude_gpu/type=miner_asic"), written);
        QCOMPARE(b.controls.messages.size(), written ? 0 : 1);
    }

    // A loaded child as the client reads it: numbers and flags as C
    // literals, a device below 0 for every device, and what the client
    // refuses leaving the cell as the element before it left it.
    void loadedCells_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<QStringList>("row");   // the shown cells
        QTest::newRow("device as a C literal")
            << QByteArray("<exclude_gpu><url>u</url><device_num>0x3</device_num></exclude_gpu>")
            << QStringList{"u", "3", "all", "all"};
        QTest::newRow("any negative device is every device")
            << QByteArray("<exclude_gpu><url>u</url><device_num>2</device_num><device_num>-5</device_num></exclude_gpu>")
            << QStringList{"u", "all", "all", "all"};
        QTest::newRow("a refused device leaves the one before")
            << QByteArray("<exclude_gpu><url>u</url><device_num>2</device_num><device_num>two</device_num>"
                          "<device_num>1 2</device_num></exclude_gpu>")
            << QStringList{"u", "2", "all", "all"};
        QTest::newRow("a coprocessor type") << QByteArray("<exclude_gpu><url>u</url><type>miner_asic</type></exclude_gpu>")
                                            << QStringList{"u", "all", "miner_asic", "all"};
        QTest::newRow("count and flag as C literals")
            << QByteArray("<coproc><type>t</type><count>010</count><non_gpu>0x2</non_gpu></coproc>")
            << QStringList{"t", "8", "", "", "yes"};
        QTest::newRow("refused count and flag")
            << QByteArray("<coproc><type>t</type><count>2</count><count>2x</count><non_gpu>yes</non_gpu></coproc>")
            << QStringList{"t", "2", "", "", "no"};
    }
    void loadedCells()
    {
        QFETCH(QByteArray, element);
        QFETCH(QStringList, row);
        Bound<CPageGpus> b;
        LoadXml(b.page, "<options>" + element + "</options>");
        const int id = element.startsWith("<coproc") ? kCoproc : kExclude;
        const QList<QStringList> rows = b.controls.TableRows(id);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().mid(0, row.size()), row);
    }
};

QTEST_GUILESS_MAIN(TestPageGpus)
#include "test_pagegpus.moc"
