// A save without edits keeps what the client reads, or the load says what
// it changes. The judge is BOINC's own reader (tests/oracle, on Debian's
// libboinc): its dumps of a file and of the file the pages save differ in
// exactly the elements the load reports, and in those a row expects: none
// where the pages can hold what the client reads.
#include "document/configdocument.h"
#include "support/boincdump.h"
#include "support/pagefixture.h"

#include <QStringList>
#include <QTest>

#include <set>

using namespace kestrova;
using namespace kestrova::test;

namespace {

QByteArray Config(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<cc_config>\n" + body + "\n</cc_config>\n";
}

QByteArray LogFlags(const QByteArray& body)
{
    return Config("<log_flags>" + body + "</log_flags>");
}

QByteArray Options(const QByteArray& body)
{
    return Config("<options>" + body + "</options>");
}

QString Listed(const std::set<std::string>& names)
{
    QStringList list;
    for (const std::string& name : names)
        list << QString::fromStdString(name);
    return QLatin1Char('{') + list.join(QStringLiteral(", ")) + QLatin1Char('}');
}

} // namespace

class TestFidelity : public QObject
{
    Q_OBJECT

private slots:
    void saveKeepsWhatTheClientReads_data()
    {
        QTest::addColumn<QByteArray>("file");
        // The elements the client reads differently after a save, which the
        // load must report; empty where the save must keep everything.
        QTest::addColumn<QStringList>("reported");

        // Values as C literals, as the client's parse_bool and parse_int read them.
        QTest::newRow("hex flag") << LogFlags("<checkpoint_debug>0x1</checkpoint_debug>") << QStringList();
        QTest::newRow("octal flag") << LogFlags("<http_debug>010</http_debug>") << QStringList();
        QTest::newRow("flag of 2") << LogFlags("<sched_op_debug>2</sched_op_debug>") << QStringList();
        QTest::newRow("octal integer") << Options("<ncpus>010</ncpus>") << QStringList();
        QTest::newRow("hex integer") << Options("<max_file_xfers>0x10</max_file_xfers>") << QStringList();
        QTest::newRow("real with an exponent") << Options("<start_delay>1e2</start_delay>") << QStringList();
        QTest::newRow("integer the client refuses")
            << Options("<max_event_log_lines>1,000</max_event_log_lines>") << QStringList();
        QTest::newRow("hex device") << Options("<ignore_ati_dev>0x3</ignore_ati_dev>") << QStringList();
        QTest::newRow("option flags of 2 and 01")
            << Options("<exit_after_finish>2</exit_after_finish><skip_cpu_benchmarks>01</skip_cpu_benchmarks>")
            << QStringList();
        // 7.20 does not read it; whatever the pages make of it, the client
        // reads the same.
        QTest::newRow("option newer than the client") << Options("<max_overdue_days>0</max_overdue_days>")
                                                      << QStringList();

        // Sections read one after the other: each options section clears the
        // lists (but for GPU exclusions) and a single value's last wins; each
        // log_flags section starts from the defaults; the last proxy_info is
        // taken whole.
        QTest::newRow("two options sections")
            << Config("<options><ncpus>2</ncpus><alt_platform>a</alt_platform><exclusive_app>x</exclusive_app>"
                      "</options>\n<options><ncpus>3</ncpus><alt_platform>b</alt_platform></options>")
            << QStringList();
        QTest::newRow("two log_flags sections")
            << Config("<log_flags><cpu_sched>1</cpu_sched><task>0</task></log_flags>\n"
                      "<log_flags><checkpoint_debug>1</checkpoint_debug></log_flags>")
            << QStringList();
        QTest::newRow("two proxy_info")
            << Options("<proxy_info><http_server_name>a.example</http_server_name>"
                       "<http_server_port>81</http_server_port></proxy_info>"
                       "<proxy_info><socks_server_name>s.example</socks_server_name></proxy_info>")
            << QStringList();
        QTest::newRow("proxy switched off under a server name")
            << Options("<proxy_info><use_http_proxy>0</use_http_proxy>"
                       "<http_server_name>proxy.example</http_server_name></proxy_info>")
            << QStringList();
        QTest::newRow("GPU exclusion in the second options section")
            << Config("<options><ncpus>2</ncpus></options>\n"
                      "<options><exclude_gpu><url>https://a.example/</url></exclude_gpu></options>")
            << QStringList();
        QTest::newRow("GPU exclusion in the first options section")
            << Config("<options><exclude_gpu><url>https://a.example/</url></exclude_gpu></options>\n"
                      "<options><ncpus>2</ncpus></options>")
            << QStringList();

        // The client passes over an exclusion without a URL and reads on.
        QTest::newRow("GPU exclusion without a URL")
            << Options("<exclude_gpu><device_num>1</device_num></exclude_gpu><ncpus>2</ncpus>") << QStringList();

        // A proxy's names are read into the client's own buffers: a name that
        // starts with a tag leaves that tag's name in it, and the proxy on.
        // The client reads the name into the proxy's own buffer, where the
        // tag it finds stays: it reads a proxy "b", which the page cannot
        // show; the load says so.
        QTest::newRow("proxy name holding an element")
            << Options("<proxy_info><http_server_name><b>proxy</b></http_server_name></proxy_info>")
            << QStringList{"options.proxy_info.http_server_name", "options.proxy_info.use_http_proxy"};

        // The proxy's reader takes a text for a tag: this one reads the tag
        // after it as the server's name. A save keeps no text there, and
        // the load says what that changes.
        QTest::newRow("proxy text read as a setting")
            << Options("<proxy_info><socks_server_name>h</socks_server_name>http_server_name<use_socks_proxy/>"
                       "</proxy_info>")
            << QStringList{"options.proxy_info.http_server_name", "options.proxy_info.use_http_proxy"};

        // GPUs: an exclusion may name the type of a coprocessor of the file.
        QTest::newRow("exclusion of a coprocessor's type")
            << Options("<exclude_gpu><url>https://a.example/</url><type>miner_asic</type></exclude_gpu>"
                       "<coproc><type>miner_asic</type><count>2</count></coproc>")
            << QStringList();
        // Any negative device is every device to the client; the page
        // shows "all", which a save writes as the client's own -1.
        QTest::newRow("negative device")
            << Options("<exclude_gpu><url>https://a.example/</url><device_num>-5</device_num></exclude_gpu>")
            << QStringList{"options.exclude_gpu"};

        // One name holding a comma: the field splits it into two.
        QTest::newRow("comma in an application's name") << Options("<exclusive_app>a,b.exe</exclusive_app>")
                                                        << QStringList{"options.exclusive_app"};

        // <flag></flag> is no value to parse_bool, which then looks for
        // </task> to the end of the file: the client reads nothing after
        // it, and a save that writes what the pages show changes that.
        QTest::newRow("flag with an empty pair")
            << Config("<log_flags><task></task><cpu_sched>1</cpu_sched></log_flags>\n"
                      "<options><ncpus>2</ncpus></options>")
            << QStringList{"log_flags.cpu_sched", "options.ncpus"};
        // The client's reader takes a byte-order mark for text before the
        // start tag and reads nothing; the save has none.
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + Options("<ncpus>2</ncpus>") << QStringList{"options.ncpus"};
        // The client's reader takes the first tag that holds "?xml" for the
        // declaration and wants cc_config next; anything else there and it
        // reads nothing. The save writes one declaration of its own.
        QTest::newRow("processing instruction before the root")
            << QByteArray("<?xml-stylesheet type=\"text/xsl\" href=\"cc.xsl\"?>\n"
                          "<cc_config><options><ncpus>2</ncpus></options></cc_config>\n")
            << QStringList();
        QTest::newRow("processing instruction after the declaration")
            << QByteArray("<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"cc.xsl\"?>\n"
                          "<cc_config><options><ncpus>2</ncpus></options></cc_config>\n")
            << QStringList{"options.ncpus"};
        QTest::newRow("upper-case declaration")
            << QByteArray("<?XML version=\"1.0\"?>\n<cc_config><options><ncpus>2</ncpus></options></cc_config>\n")
            << QStringList{"options.ncpus"};
        // A node the client takes for the declaration, kept before the root:
        // a declaration before it would leave the client nothing to read.
        // The client takes the first tag holding "?xml" for the declaration,
        // as it would the save's own: such a tag is not kept.
        QTest::newRow("unknown node before the root")
            << QByteArray("<??xml?>\n<cc_config><options><ncpus>2</ncpus></options></cc_config>\n") << QStringList();
        // Markup the client cannot step over makes it stop reading: before
        // the root it finds no start tag and reads nothing, inside it looks
        // for the markup's end tag to the end of the file. A save moves such
        // markup after the root, and the load names what the client then
        // reads that it did not.
        QTest::newRow("document type")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE cc_config>\n"
                          "<cc_config><options><ncpus>2</ncpus></options></cc_config>\n")
            << QStringList{"options.ncpus"};
        QTest::newRow("second processing instruction before the root")
            << QByteArray("<?xml version=\"1.0\"?><?pi x?><cc_config><options><ncpus>2</ncpus></options></cc_config>\n")
            << QStringList{"options.ncpus"};
        QTest::newRow("processing instruction in log_flags")
            << QByteArray("<cc_config><log_flags><?pi data?></log_flags><options><ncpus>2</ncpus></options></cc_config>\n")
            << QStringList{"options.ncpus"};
        // The client keeps an empty entry of a list as an empty name.
        QTest::newRow("empty list entry") << Options("<alt_platform/>") << QStringList{"options.alt_platform"};
        QTest::newRow("empty entries beside others")
            << Options("<exclusive_app>a</exclusive_app><exclusive_app></exclusive_app>")
            << QStringList{"options.exclusive_app"};
        // A '/' in a start tag's attribute: the client misses the element.
        // Hidden behind a '>' the client takes for the tag's end, a save
        // would bring it in; it is not written.
        QTest::newRow("attribute with a '/' behind a '>'")
            << QByteArray("<cc_config v=\"1<x>a</x>\"><options><ncpus>2</ncpus></options></cc_config>\n") << QStringList();
        QTest::newRow("attribute with a '/' in the root")
            << QByteArray("<cc_config v=\"a/b\"><options><ncpus>2</ncpus></options></cc_config>\n")
            << QStringList{"options.ncpus"};
        QTest::newRow("document type inside an unknown element")
            << QByteArray("<cc_config><options><x><!DOCTYPE y></x><ncpus>2</ncpus></options></cc_config>\n")
            << QStringList{"options.ncpus"};
        // The client's tags end at the first '>', quotes or not: it reads the
        // options a quoted attribute of the declaration hides from an XML reader.
        QTest::newRow("quote in the declaration")
            << QByteArray("<?xml version=\"><cc_config><options><ncpus>2</ncpus></options></cc_config>\"?>\n"
                          "<cc_config/>\n")
            << QStringList{"options.ncpus"};
        // The same quotes hide a stray end tag from the XML reader in front
        // of its root, which the client reads past: the save writes it
        // after the root.
        QTest::newRow("quote in the declaration hides a stray end tag")
            << QByteArray("<?xml version=\"1.0\" encoding=\"x?>\n<cc_config><options><ncpus>2</ncpus></options>\"?>\n"
                          "</stray>\n<peak>1</peak></cc_config>\n")
            << QStringList{"options.ncpus"};
        // Text the client passes over with a notice.
        QTest::newRow("text in the root") << Config("stray text<options><ncpus>2</ncpus></options>") << QStringList();
        QTest::newRow("text in a section")
            << Config("<log_flags>stray<task>0</task></log_flags><options>stray<ncpus>2</ncpus></options>")
            << QStringList();
    }

    void saveKeepsWhatTheClientReads()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, reported);

        BoundPageSet pages;
        MessageLog log;
        QVERIFY2(ParseDocument(file, QStringLiteral("cc_config.xml"), pages.List(), pages.kept, log.Owner()),
                 "the fixture does not load");
        const std::string saved = RenderDocument(pages.List(), pages.kept);

        // Save, load, save gives the same bytes from the first load on.
        BoundPageSet reread;
        QVERIFY2(ParseDocument(QByteArray::fromStdString(saved), QStringLiteral("saved.xml"), reread.List(),
                               reread.kept, log.Owner()),
                 "the saved file does not load");
        const std::string again = RenderDocument(reread.List(), reread.kept);
        QVERIFY2(again == saved, qPrintable(QStringLiteral("a second save differs:\n--- first\n%1\n--- second\n%2")
                                                .arg(QString::fromStdString(saved), QString::fromStdString(again))));

        const BoincDump before = RunBoincDump(file);
        QVERIFY2(before.error.isEmpty(), qPrintable(before.error));
        const BoincDump after = RunBoincDump(QByteArray::fromStdString(saved));
        QVERIFY2(after.error.isEmpty(), qPrintable(after.error));
        // What the client read to its end, it reads to the end from the save.
        QVERIFY2(!before.parsed || after.parsed,
                 qPrintable("the client does not read the saved file to its end:\n" + QString::fromStdString(saved)));

        const std::vector<std::string> differing = DumpDifferences(before.dump, after.dump);
        const std::set<std::string> changed(differing.begin(), differing.end());
        std::set<std::string> expected;
        for (const QString& name : reported)
            expected.insert(name.toStdString());
        const QString why = QStringLiteral("the client reads differently after a save:\n%1--- saved\n%2")
                                .arg(QString::fromStdString(DescribeDumpDifferences(before.dump, after.dump)),
                                     QString::fromStdString(saved));
        QVERIFY2(changed == expected, qPrintable(QStringLiteral("changed %1, expected %2; ")
                                                     .arg(Listed(changed), Listed(expected))
                                                 + why));

        std::set<std::string> said;
        QStringList described;
        const std::string_view original(file.constData(), std::size_t(file.size()));
        for (const ReadingChange& change : ChangesOnSave(original, pages.List(), pages.kept)) {
            said.insert(change.element);
            described << DescribeChange(change);
        }
        QVERIFY2(said == changed, qPrintable(QStringLiteral("the load reports %1, the client's reading changes %2\n%3\n")
                                                 .arg(Listed(said), Listed(changed), described.join('\n'))
                                             + why));
    }
};

QTEST_GUILESS_MAIN(TestFidelity)
#include "test_fidelity.moc"
