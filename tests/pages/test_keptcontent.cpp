// What a file holds that no page edits, through the document drivers and
// all the pages: written back where it was, as TinyXML prints it.
#include "document/configdocument.h"
#include "support/files.h"
#include "support/lineend.h"
#include "support/pagefixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kestrova;
using namespace kestrova::test;

namespace {

const QString kVolunteer = QStringLiteral(KESTROVA_TEST_DATA "/volunteer.xml");
const QString kVolunteerSaved = QStringLiteral(KESTROVA_TEST_DATA "/volunteer-saved.xml");

constexpr int kCpuSched = 1011;

QByteArray Render(BoundPageSet& set)
{
    return QByteArray::fromStdString(RenderDocument(set.List(), set.kept));
}

QByteArray Lines(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines)
        out += line.toUtf8() + kEol;
    return out;
}

const QString kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" ?>)";

} // namespace

class TestKeptContent : public QObject
{
    Q_OBJECT

    MessageLog log;

    bool Parse(BoundPageSet& set, const QByteArray& content)
    {
        return ParseDocument(content, QStringLiteral("test.xml"), set.List(), set.kept, log.Owner());
    }

private slots:
    void init() { log.messages.clear(); }

    // A volunteer's file: one log flag ticked, saved. The pages write their
    // elements as always; everything else stays, after them.
    void volunteerFileKeepsAllButTheTickedFlag()
    {
        BoundPageSet set;
        QVERIFY(LoadDocument(kVolunteer, set.List(), set.kept, log.Owner()));
        set.ControlsOf(set.pages.logging).SetChecked(kCpuSched, true);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("cc_config.xml");
        QVERIFY(SaveDocument(path, set.List(), set.kept));
        const QByteArray saved = ReadAll(path);
        QCOMPARE(saved, WithSavedLineEnds(ReadAll(kVolunteerSaved)));

        // Saving again, and saving what the saved file loads, give the same bytes.
        QCOMPARE(Render(set), saved);
        BoundPageSet again;
        QVERIFY(LoadDocument(path, again.List(), again.kept, log.Owner()));
        QCOMPARE(Render(again), saved);
        for (const auto& controls : set.controls)
            QCOMPARE(controls->messages, QList<Message>{});
    }

    // Small files, saved with the pages as they load them.
    void placement_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("saved");   // the lines after the declaration

        QTest::newRow("nodes before and after the root")
            << QByteArray("<?xml version=\"1.0\"?>\n<!-- a --><?pi x?>\n<!DOCTYPE cc_config>\n"
                          "<cc_config/>\n<!-- z --><late/>")
            // Markup the client cannot step over goes after the root, where
            // it no longer stops the client; comments stay where they are.
            << QStringList{"<!-- a -->", "<cc_config>", "    <log_flags />", "    <options />", "</cc_config>",
                           "<?pi x?>", "<!DOCTYPE cc_config>", "<!-- z -->", "<late />"};
        QTest::newRow("attributes of the root and the sections")
            << QByteArray("<config a=\"1\" b=\"&amp;\"><options d=\"3\"><ncpus>2</ncpus></options>"
                          "<log_flags c=\"2\"/></config>")
            << QStringList{"<cc_config a=\"1\" b=\"&amp;\">", "    <log_flags c=\"2\" />", "    <options d=\"3\">",
                           "        <ncpus>2</ncpus>", "    </options>", "</cc_config>"};
        QTest::newRow("unknown and wrong-case flags after the page's")
            << QByteArray("<cc_config><log_flags><Task>0</Task><!-- c --><cpu_sched>1</cpu_sched><new_debug/>"
                          "</log_flags></cc_config>")
            << QStringList{"<cc_config>", "    <log_flags>", "        <cpu_sched>1</cpu_sched>",
                           "        <Task>0</Task>", "        <!-- c -->", "        <new_debug />",
                           "    </log_flags>", "    <options />", "</cc_config>"};
        QTest::newRow("unknown structures whole, in document order")
            << QByteArray("<cc_config><options><gpu_future t=\"x\"><type>asic</type><count>1</count></gpu_future>"
                          "<ncpus>2</ncpus><exclude_cpu><url>u</url><core>1</core></exclude_cpu>"
                          "</options></cc_config>")
            << QStringList{"<cc_config>", "    <log_flags />", "    <options>", "        <ncpus>2</ncpus>",
                           "        <gpu_future t=\"x\">", "            <type>asic</type>",
                           "            <count>1</count>", "        </gpu_future>", "        <exclude_cpu>",
                           "            <url>u</url>", "            <core>1</core>",
                           "        </exclude_cpu>", "    </options>", "</cc_config>"};
        QTest::newRow("other children of the root after the sections")
            << QByteArray("<cc_config><app_config/><options/><!-- mid --><log_flags/><extra>t</extra></cc_config>")
            << QStringList{"<cc_config>", "    <log_flags />", "    <options />", "    <app_config />",
                           "    <!-- mid -->", "    <extra>t</extra>", "</cc_config>"};
        QTest::newRow("kept in proxy_info after the page's settings and switches")
            << QByteArray("<cc_config><options><proxy_info a=\"1\"><use_http_proxy/><!-- p -->"
                          "<http_server_name>p</http_server_name><socks5_remote_dns>1</socks5_remote_dns>"
                          "<future>2</future></proxy_info><unknown/></options></cc_config>")
            << QStringList{"<cc_config>", "    <log_flags />", "    <options>", "        <proxy_info a=\"1\">",
                           "            <http_server_name>p</http_server_name>",
                           "            <use_http_proxy>1</use_http_proxy>",
                           "            <socks5_remote_dns>1</socks5_remote_dns>", "            <!-- p -->",
                           "            <future>2</future>", "        </proxy_info>", "        <unknown />",
                           "    </options>", "</cc_config>"};
        QTest::newRow("proxy switches alone")
            << QByteArray("<cc_config><options><proxy_info><no_autodetect>1</no_autodetect></proxy_info>"
                          "<x/></options></cc_config>")
            << QStringList{"<cc_config>", "    <log_flags />", "    <options>", "        <proxy_info>",
                           "            <no_autodetect>1</no_autodetect>", "        </proxy_info>", "        <x />",
                           "    </options>", "</cc_config>"};
        // The client skips proxy settings straight in options: kept there.
        QTest::newRow("proxy settings outside proxy_info are kept")
            << QByteArray("<cc_config><options><http_server_port>80</http_server_port><proxy_info>"
                          "<use_http_proxy/></proxy_info></options></cc_config>")
            << QStringList{"<cc_config>", "    <log_flags />", "    <options>", "        <proxy_info>",
                           "            <use_http_proxy>1</use_http_proxy>", "        </proxy_info>",
                           "        <http_server_port>80</http_server_port>", "    </options>", "</cc_config>"};
        // The client starts each proxy_info afresh: the last one counts,
        // and what no page reads in the earlier ones is kept in it.
        QTest::newRow("two proxy_info, the last counts")
            << QByteArray("<cc_config><options><proxy_info><no_autodetect>1</no_autodetect><!-- a --></proxy_info>"
                          "<proxy_info><no_proxy>h</no_proxy></proxy_info></options></cc_config>")
            << QStringList{"<cc_config>", "    <log_flags />", "    <options>", "        <proxy_info>",
                           "            <no_proxy>h</no_proxy>", "            <!-- a -->", "        </proxy_info>",
                           "    </options>", "</cc_config>"};
        QTest::newRow("what a page owns and does not use")
            << QByteArray("<cc_config><options><alt_platform>a</alt_platform><alt_platform>b</alt_platform>"
                          "<force_auth>kerberos</force_auth><ncpus>many</ncpus><no_gpus>0</no_gpus></options>"
                          "</cc_config>")
            << QStringList{"<cc_config>", "    <log_flags />", "    <options>",
                           "        <alt_platform>a</alt_platform>", "        <alt_platform>b</alt_platform>",
                           "    </options>", "</cc_config>"};
        QTest::newRow("text in the root, a section and a kept element")
            << QByteArray("<cc_config>stray<options>more<note>a <b/> c</note></options></cc_config>")
            << QStringList{"<cc_config>", "    <log_flags />", "    <options>", "        more", "        <note>",
                           "            a", "            <b />", "            c", "        </note>",
                           "    </options>", "    stray", "</cc_config>"};
        // Texts of the root with sections between them meet in a save,
        // which writes the root's kept children after the sections.
        QTest::newRow("texts around the sections")
            << QByteArray("<cc_config>one<log_flags/><options>y</options>two</cc_config>")
            << QStringList{"<cc_config>", "    <log_flags />", "    <options>y</options>", "    one two",
                           "</cc_config>"};
        // Texts that meet once a page's element between them is gone are
        // one text when the saved file is read: joined now already.
        QTest::newRow("texts around a page's element")
            << QByteArray("<cc_config><options>one<ncpus>2</ncpus>two</options></cc_config>")
            << QStringList{"<cc_config>", "    <log_flags />", "    <options>", "        <ncpus>2</ncpus>",
                           "        one two", "    </options>", "</cc_config>"};
        QTest::newRow("invalid UTF-8 in kept text")
            << QByteArray("<cc_config><!-- f\xFCr --><options><n a=\"\xE9\">caf\xE9</n></options></cc_config>")
            << QStringList{"<cc_config>", "    <log_flags />", "    <options>",
                           QString::fromUtf8("        <n a=\"\xEF\xBF\xBD\">caf\xEF\xBF\xBD</n>"), "    </options>",
                           QString::fromUtf8("    <!-- f\xEF\xBF\xBDr -->"), "</cc_config>"};
        QTest::newRow("kept text as a load reads it back")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><cc_config><options><x>&amp; a</x><y>&    (</y>"
                          "<z>b&#x20;</z><w>&#xFEFF;c</w></options></cc_config>")
            << QStringList{"<cc_config>", "    <log_flags />", "    <options>", "        <x>&amp; a</x>",
                           "        <y>(</y>", "        <z>b</z>", "        <w>c</w>", "    </options>",
                           "</cc_config>"};
        QTest::newRow("what TinyXML cannot read back is left out")
            << QByteArray("<cc_config><options a=\"1\" \xEF\xBB\xBF=\"x\"><y/></options></cc_config>")
            << QStringList{"<cc_config>", "    <log_flags />", "    <options a=\"1\">", "        <y />", "    </options>",
                           "</cc_config>"};
        // Read as UTF-8, as a saved file is, TinyXML skips U+FFFF after a
        // '<': the kept element would come back as the page's flag.
        QTest::newRow("kept name that a page's becomes when read back")
            << QByteArray("<cc_config><log_flags><\xEF\xBF\xBF" "sched_ops/></log_flags></cc_config>")
            << QStringList{"<cc_config>", "    <log_flags />", "    <options />", "</cc_config>"};
        QTest::newRow("no declaration is kept, also inside kept elements")
            << QByteArray("<cc_config><?xml version='1\"'?><options><x>a<?xml version=\"1.0\"?>b</x>"
                          "<proxy_info><?xml version=\"1.0\"?></proxy_info></options></cc_config>")
            << QStringList{"<cc_config>", "    <log_flags />", "    <options>", "        <x>a b</x>", "    </options>",
                           "</cc_config>"};
        QTest::newRow("kept text ends at a NUL made by an entity, comments are not decoded")
            << QByteArray("<cc_config><options><n a=\"x&#x0;y\">a &#x0;b</n><!-- c&#0;d --></options></cc_config>")
            << QStringList{"<cc_config>", "    <log_flags />", "    <options>", "        <n a=\"x\">a</n>",
                           "        <!-- c&#0;d -->", "    </options>", "</cc_config>"};
    }
    // What a page's element holds besides its value is not kept (the page
    // writes the value alone): the load names it with its line.
    void whatPagesDropIsNamed_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("note");   // empty: none
        // What a page's element holds besides its value: the page writes
        // the value alone.
        QTest::newRow("comment in a value")
            << QByteArray("<cc_config>\n<options><ncpus>4<!-- keep at 4 --></ncpus></options></cc_config>")
            << "line 2: options.ncpus: the page keeps only the value; a save drops <!-- keep at 4 --> in it.";
        QTest::newRow("element in a list entry")
            << QByteArray("<cc_config><options>\n<exclusive_app><i>x</i></exclusive_app></options></cc_config>")
            << "line 2: options.exclusive_app: the page keeps only the value; a save drops <i>x</i> in it.";
        QTest::newRow("comment in a proxy field")
            << QByteArray("<cc_config><options><proxy_info>\n<http_server_name>h<!--c--></http_server_name>"
                          "</proxy_info></options></cc_config>")
            << "line 2: options.proxy_info.http_server_name: the page keeps only the value";
        // The client reads a tag with a '/' in it as no start tag.
        QTest::newRow("a '/' in an attribute of the root")
            << QByteArray("<cc_config version=\"http://x\"><options><ncpus>2</ncpus></options></cc_config>")
            << "line 1: cc_config: the client reads no tag with a '/' in it, so a save drops the attribute "
               "version=\"http://x\".";
        QTest::newRow("a '/' in an attribute of a section")
            << QByteArray("<cc_config>\n<options a=\"1/2\"><ncpus>2</ncpus></options></cc_config>")
            << "line 2: options: the client reads no tag with a '/' in it";
        QTest::newRow("comment beside a value stays")
            << QByteArray("<cc_config><options><!-- c --><ncpus>4</ncpus></options></cc_config>") << "";
    }
    void whatPagesDropIsNamed()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, note);
        BoundPageSet set;
        QVERIFY2(Parse(set, content), qPrintable(log.messages.value(0).text));
        QStringList notes;
        for (const CKeptContent::Moved& moved : set.kept.MovedMarkup())
            notes << DescribeMoved(moved);
        QVERIFY2(note.isEmpty() ? notes.isEmpty() : notes.size() == 1 && notes[0].startsWith(note),
                 qPrintable(notes.join('\n')));
    }

    void placement()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, saved);
        BoundPageSet set;
        QVERIFY2(Parse(set, file), qPrintable(log.messages.value(0).text));
        const QByteArray expected = Lines(QStringList{kDeclaration} + saved);
        QCOMPARE(Render(set), expected);

        // What the saved file loads is saved the same.
        BoundPageSet again;
        QVERIFY(Parse(again, expected));
        QCOMPARE(Render(again), expected);
    }

    // The kept content is the loaded file's: replaced by a load, left by
    // a failed one.
    void keptContentIsTheLoadedFiles()
    {
        BoundPageSet set;
        QVERIFY2(set.kept.IsEmpty(), "nothing is kept before a file is loaded");
        const QByteArray withUnknown = "<cc_config><options><exclude_cpu><url>u</url></exclude_cpu></options></cc_config>";
        QVERIFY(Parse(set, withUnknown));
        QVERIFY(!set.kept.IsEmpty());

        for (const QByteArray& bad : {QByteArray("<cc_config><options>"), QByteArray("<!-- only -->")}) {
            QVERIFY(!Parse(set, bad));
            QVERIFY2(Render(set).contains("<exclude_cpu>"), bad.constData());
        }

        QVERIFY(Parse(set, "<?xml version=\"1.0\"?>\n<cc_config><options><ncpus>2</ncpus></options></cc_config>"));
        QVERIFY2(set.kept.IsEmpty(), "a file of page elements only keeps nothing");
        QVERIFY(!Render(set).contains("exclude_cpu"));

        QVERIFY(Parse(set, withUnknown));
        set.kept.Clear();
        QVERIFY(set.kept.IsEmpty());
        QVERIFY(!Render(set).contains("exclude_cpu"));
    }
};

QTEST_GUILESS_MAIN(TestKeptContent)
#include "test_keptcontent.moc"
