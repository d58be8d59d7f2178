/*
 * Checks how the configuration document is read and written, from its exact bytes to its messages
 * and file handling. Most tests drive the document functions with a real logging page and a fake
 * options page that share one kept-content object; where ownership of names matters, a complete
 * page set replaces them. Tests set controls or queue elements, render or save, and compare bytes,
 * or they write a file, load it, and inspect controls, messages and kept content. Fresh pages, an
 * empty log and a new temporary folder are set up before each test function or data row, so no
 * test depends on another.
 */
#include "document/configdocument.h"
#include "document/optionpage.h"
#include "document/textconv.h"
#include "pages/pagelogging.h"
#include "support/memorycontrols.h"
#include "support/files.h"
#include "support/lineend.h"
#include "support/pagefixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <tinyxml.h>

#include <csignal>
#include <memory>
#ifndef _WIN32
#include <sys/resource.h>
#endif

using namespace kestrova;
using namespace kestrova::test;

namespace {

// An options page that writes what it is told and records what it reads,
// so that the drivers are tested apart from the real pages' rules.
class FakeOptionsPage : public COptionPage
{
public:
    const PageTemplate& Template() const override { return m_template; }
    const char* SectionName() const override { return "options"; }
    void BuildElementMap() override {}
    void ResetControls() override { loaded.clear(); }
    void LoadSection(const TiXmlElement& section) override
    {
        // Each section replaces what the one before it recorded, while loadCalls keeps counting,
        // so a test can tell two sections from one.
        ResetControls();
        ++loadCalls;
        for (const TiXmlElement* e = section.FirstChildElement(); e; e = e->NextSiblingElement()) {
            // An element without text is recorded as a null QString, which compares equal to an
            // empty one.
            const char* text = ElementText(*e);
            loaded.append({QString::fromStdString(e->ValueStr()), text ? Utf8ToWide(text) : QString()});
        }
    }
    void SaveSection(TiXmlElement& section) override
    {
        // The list order becomes the file order, so a test can show that nothing sorts the
        // elements afterwards.
        for (const auto& [name, text] : toWrite)
            AppendTextElement(section, WideToUtf8(name), WideToUtf8(text));
    }
    // Reads every element, so it owns every name.
    bool Owns(std::string_view) const override { return true; }

    // ResetControls leaves this list alone, so a load after a save does not change what the next
    // save would write.
    QList<QPair<QString, QString>> toWrite;
    QList<QPair<QString, QString>> loaded;
    // Stays 0 when the file has no section for this page; ResetControls does not clear it.
    int loadCalls = 0;

private:
    // Kept as a member because Template() hands out a reference, which must stay valid as long as
    // the page.
    PageTemplate m_template{0, "Fake", 10, 10, {}};
};

// Expected bytes when both pages hold their defaults: a section with nothing to write still
// appears, as one closed tag. It also serves as valid input for a load.
const QByteArray kFiveLines = WithSavedLineEnds("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                                                "<cc_config>\n"
                                                "    <log_flags />\n"
                                                "    <options />\n"
                                                "</cc_config>\n");

// Control of a flag that is on by default. Unchecking it therefore makes a difference that a save
// writes as <task>0</task>.
constexpr int kTask = 1003;
// Owner, group and other bits; the "user" bits depend on who runs the test.
constexpr QFile::Permissions kModeBits = QFile::Permissions(0x7077);
// Control of a flag that is off by default, the counterpart of kTask: checking it is what makes a
// save write it.
constexpr int kCpuSched = 1011;

} // namespace

// First line of the message for a file that parses but has no element at all, unlike one that
// fails to parse.
const QString syntaxMessage = QStringLiteral("Syntax error in cc_config.xml!");

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once for each row.
class TestConfigDocument : public QObject
{
    Q_OBJECT

    Bound<CPageLogging>* logging = nullptr;
    // Both page objects are raw pointers made in init and deleted in cleanup, so no test may
    // delete them or keep them for later.
    FakeOptionsPage* options = nullptr;
    // Collects the messages that a load sends to log.Owner(), so tests can check their number,
    // text, caption and kind.
    MessageLog log;
    // Does not own the pages. After cleanup its pointers dangle until init fills it again.
    std::array<COptionPage*, 2> pages{};
    // Filled by a load with what no page owns and handed to the save that follows, so both calls
    // must get the same object.
    CKeptContent kept;
    // Replacing the pointer destroys the previous folder with its files; the last one goes with
    // the test object.
    std::unique_ptr<QTemporaryDir> tempDir;

    // Only builds the name; nothing is created on disk.
    QString Path(const QString& name) const { return tempDir->filePath(name); }

private slots:
    void init()
    {
        logging = new Bound<CPageLogging>;
        options = new FakeOptionsPage;
        pages = {&logging->page, options};
        // One test object serves all tests, so content kept by an earlier load would otherwise
        // show up in the next save.
        kept.Clear();
        log.messages.clear();
        tempDir = std::make_unique<QTemporaryDir>();
        QVERIFY(tempDir->isValid());
    }
    // Qt Test calls this also after a failed check, which leaves the test function early; a delete
    // at the end of a test would be skipped then.
    void cleanup()
    {
        delete logging;
        delete options;
    }

    void defaultsWriteTheFiveLineFile()
    {
        // Checks the text in memory first and the file afterwards, so a failure shows whether
        // rendering or writing changed the bytes.
        QCOMPARE(QByteArray::fromStdString(RenderDocument(pages, kept)), kFiveLines);
        const QString path = Path("defaults.xml");
        QVERIFY2(SaveDocument(path, pages, kept), "a plain save into a temporary folder must succeed");
        QCOMPARE(ReadAll(path), kFiveLines);
    }

    void writtenFormIsFixed()
    {
        // Both flags are set against their defaults so that both are written. The expected text
        // has cpu_sched before task although task is set first here, while the options keep their
        // own order, b before a.
        logging->controls.SetChecked(kTask, false);
        logging->controls.SetChecked(kCpuSched, true);
        // An empty text gives the pair <a></a>, not the short form that an empty section gets.
        options->toWrite = {{"b", "x"}, {"a", ""}};
        QCOMPARE(QByteArray::fromStdString(RenderDocument(pages, kept)),
                 WithSavedLineEnds("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                                   "<cc_config>\n"
                                   "    <log_flags>\n"
                                   "        <cpu_sched>1</cpu_sched>\n"
                                   "        <task>0</task>\n"
                                   "    </log_flags>\n"
                                   "    <options>\n"
                                   "        <b>x</b>\n"
                                   "        <a></a>\n"
                                   "    </options>\n"
                                   "</cc_config>\n"));
    }

    void load_data()
    {
        // Before each load: task off, cpu_sched on; a failed load must leave
        // exactly that, a missing log_flags section gives the defaults.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");   // %1 is the path
        QTest::addColumn<bool>("task");
        QTest::addColumn<bool>("cpuSched");
        QTest::addColumn<int>("optionsLoads");

        const QString loaded = "%1 has been loaded successfully.";
        const QString failed = "Failed to load %1!";
        // Holds no %1, so arg(path) in load() leaves it unchanged; Qt merely logs a warning about
        // the missing place marker.
        const QString syntax = syntaxMessage;
        // The name of the root is not checked. cpu_sched is read as 0, and task, which the section
        // does not mention, returns to its default of on.
        QTest::newRow("root of another name")
            << QByteArray("<config><log_flags><cpu_sched>0</cpu_sched></log_flags></config>")
            << true << loaded << true << false << 0;
        // The one row here with an options section, hence one call of the fake page.
        QTest::newRow("comment and instruction before the root")
            << QByteArray("<?xml version=\"1.0\"?><!-- c --><?pi x?>\n<cc_config><log_flags/><options/></cc_config>")
            << true << loaded << true << false << 1;
        QTest::newRow("second top-level element ignored")
            << QByteArray("<first/><cc_config><log_flags/></cc_config>") << true << loaded << true << false << 0;
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF<cc_config><log_flags/></cc_config>") << true
                                         << loaded << true << false << 0;
        // A section the file lacks: the page shows the client's defaults.
        QTest::newRow("no sections") << QByteArray("<cc_config/>") << true << loaded << true << false << 0;
        // As the client reads them: each log_flags section starts from the
        // defaults, the last one counts.
        QTest::newRow("last log_flags section")
            << QByteArray("<cc_config><log_flags><cpu_sched>1</cpu_sched></log_flags><log_flags><task>0</task>"
                          "</log_flags></cc_config>") << true << loaded << false << false << 0;
        // Sections are looked for among elements, so the text node is passed over and the real
        // section after it turns task off.
        QTest::newRow("a text named like a section is none")
            << QByteArray("<cc_config>log_flags<log_flags><task>0</task></log_flags></cc_config>") << true
            << loaded << false << false << 0;
        // Nothing is malformed here, but there is no root element either, so the load fails with
        // the syntax message and the flags stay as they were set.
        QTest::newRow("declaration only") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n") << false
                                          << syntax << false << true << 0;
        QTest::newRow("comment only") << QByteArray("<!-- nothing -->") << false << syntax << false << true << 0;
        // An empty file counts as a failed load, not as a document without a root.
        QTest::newRow("empty file") << QByteArray() << false << failed << false << true << 0;
        QTest::newRow("unclosed tag") << QByteArray("<cc_config><log_flags><task>0</task>") << false << failed
                                      << false << true << 0;
        // The byte F0 announces a sequence of four bytes but is the last one, so a reader that
        // relied on it would step past the end of the text.
        QTest::newRow("text ends inside a UTF-8 sequence")
            << QByteArray("<cc_config><log_flags><task>0</task>x\xF0") << false << failed << false << true << 0;
        // The length is given because a plain C string would end at the NUL: 60 bytes of document,
        // the NUL and 5 bytes after it make 66. What follows the NUL does not spoil the load.
        QTest::newRow("text ends at the first NUL")
            << QByteArray("<cc_config><log_flags><task>1</task></log_flags></cc_config>\0<more", 66) << true
            << loaded << true << false << 0;
        QTest::newRow("CR line ends") << QByteArray("<cc_config>\r<log_flags>\r\n<task>1</task></log_flags></cc_config>")
                                      << true << loaded << true << false << 0;
        QTest::newRow("mismatched end tag") << QByteArray("<cc_config></options>") << false << failed << false
                                            << true << 0;
    }
    void load()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(bool, task);
        QFETCH(bool, cpuSched);
        QFETCH(int, optionsLoads);

        // Both flags start opposite to their defaults. Off and on afterwards means the load
        // touched nothing; on and off means the defaults were applied, so the two outcomes cannot
        // be confused.
        logging->controls.SetChecked(kTask, false);
        logging->controls.SetChecked(kCpuSched, true);
        const QString path = Path("load.xml");
        QVERIFY(WriteAll(path, content));

        QCOMPARE(LoadDocument(path, pages, kept, log.Owner()), ok);
        // Success and failure alike give exactly one message.
        QCOMPARE(log.messages.size(), 1);
        // A failure says why on the lines after the first (ParseProblem).
        QCOMPARE(log.messages.first().text.section(u'\n', 0, 0), message.arg(path));
        QVERIFY2(ok || log.messages.first().text.contains(u'\n'),
                 qPrintable("a failed load must say why: " + log.messages.first().text));
        QCOMPARE(log.messages.first().caption, QString("Load cc_config.xml"));
        QCOMPARE(log.messages.first().kind, ok ? MessageKind::Information : MessageKind::Error);
        QCOMPARE(logging->controls.IsChecked(kTask), task);
        QCOMPARE(logging->controls.IsChecked(kCpuSched), cpuSched);
        QCOMPARE(options->loadCalls, optionsLoads);
    }

    // The client reads every options section, one after the other; the
    // pages show them as one and a save writes that one, with what no page
    // owns of each.
    void optionsSectionsAreReadInOrder()
    {
        // The complete page set is needed because the fake page claims every name and forgets the
        // first section when it reads the second.
        BoundPageSet all;
        const QString path = Path("two-options.xml");
        QVERIFY(WriteAll(path, "<cc_config><options><no_gpus>1</no_gpus><!-- kept --></options>"
                               "<options><ncpus>4</ncpus></options><exclude_gpu/></cc_config>"));
        QVERIFY(LoadDocument(path, all.List(), all.kept, log.Owner()));
        // The two sections merge into one: no_gpus from the first, ncpus from the second, then the
        // comment no page owns. exclude_gpu lies outside both sections and follows them under the
        // root.
        QCOMPARE(QByteArray::fromStdString(RenderDocument(all.List(), all.kept)),
                 WithSavedLineEnds("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                                   "<cc_config>\n"
                                   "    <log_flags />\n"
                                   "    <options>\n"
                                   "        <no_gpus>1</no_gpus>\n"
                                   "        <ncpus>4</ncpus>\n"
                                   "        <!-- kept -->\n"
                                   "    </options>\n"
                                   "    <exclude_gpu />\n"
                                   "</cc_config>\n"));
    }

    // A saved file ends every line alike, also the lines of a comment kept
    // as it was, whatever line ends the loaded file had.
    void savedFileHasOneLineEnd_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The rows combine different line ends with different places for the comment: inside
        // either section, after the root and before it. Each comment has three lines, so two line
        // ends lie inside it.
        QTest::newRow("CR LF, comment in options")
            << QByteArray("<cc_config>\r\n<options>\r\n<!-- one\r\ntwo\r\nthree -->\r\n</options>\r\n</cc_config>\r\n");
        QTest::newRow("LF, comment after the root")
            << QByteArray("<cc_config><options/></cc_config>\n<!-- one\ntwo\nthree -->\n");
        QTest::newRow("lone CR, comment in log_flags")
            << QByteArray("<cc_config>\r<log_flags><!-- one\rtwo\rthree --></log_flags>\r</cc_config>");
        QTest::newRow("mixed, comment before the root")
            << QByteArray("<!-- one\r\ntwo\rthree -->\n<cc_config/>\r\n");
    }
    void savedFileHasOneLineEnd()
    {
        QFETCH(QByteArray, content);
        BoundPageSet all;
        const QString path = Path("line-ends.xml");
        QVERIFY(WriteAll(path, content));
        QVERIFY(LoadDocument(path, all.List(), all.kept, log.Owner()));
        // Saves over the file just loaded, as a user would, so the old line ends are there to be
        // replaced.
        QVERIFY(SaveDocument(path, all.List(), all.kept));
        const QByteArray saved = ReadAll(path);
        QVERIFY2(saved.contains("<!-- one" + kEol + "two" + kEol + "three -->" + kEol), saved.constData());
        QByteArray rest = saved;
        // With every proper line end taken out, any CR or LF still there is a stray. If kEol is
        // LF, for example, a saved CR LF leaves its CR behind.
        rest.replace(kEol, "");
        // Percent encoding makes the stray characters visible in the report, CR as %0D and LF as
        // %0A; the listed characters stay readable.
        QVERIFY2(!rest.contains('\r') && !rest.contains('\n'),
                 qPrintable("a line end other than the platform's: " + saved.toPercentEncoding("<>/ !=?\"-_.")));
    }

    void unreadablePathsFailToLoad_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << "missing.xml";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("non-ascii missing name") << QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC.xml");
    }
    void unreadablePathsFailToLoad()
    {
        QFETCH(QString, name);
        // Made for every row, though just one of them loads it.
        QDir(tempDir->path()).mkpath("folder");
        // The flag is on by default, so finding it still off shows that the failed load did not
        // even reset the page.
        logging->controls.SetChecked(kTask, false);
        const QString path = Path(name);
        QVERIFY(!LoadDocument(path, pages, kept, log.Owner()));
        QCOMPARE(log.messages.size(), 1);
        const QStringList lines = log.messages.first().text.split(u'\n');
        // Exactly two lines are expected: the headline with the path, and one line with the
        // reason.
        QVERIFY2(lines.size() == 2 && lines[0] == "Failed to load " + path + "!" && !lines[1].isEmpty(),
                 qPrintable("the load must fail and say why: " + log.messages.first().text));
        QCOMPARE(log.messages.first().kind, MessageKind::Error);
        QVERIFY2(!logging->controls.IsChecked(kTask), "a failed load must not touch the pages");
    }

    // TinyXML steps over blanks before it looks at the next token, so a
    // tag left open is reported where the next one begins; the problem
    // names the place where the open tag ends.
    void parseProblemSaysWhereTheFaultIs_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Compared with the end of the problem text, so the wording before it may change; an empty
        // place means that no problem may be reported.
        QTest::addColumn<QString>("place");   // how the problem ends

        QTest::newRow("end tag left open") << QByteArray("<cc_config>\n<options>\n<ncpus>2</ncpus\n</options>\n</cc_config>\n")
                                           << "(line 3, column 16)";
        // The same place as with LF alone: CR LF counts as one line end, and the CR adds no
        // column.
        QTest::newRow("end tag left open, CR LF")
            << QByteArray("<cc_config>\r\n<options>\r\n<ncpus>2</ncpus\r\n</options>\r\n</cc_config>\r\n")
            << "(line 3, column 16)";
        // One column for the tab and 15 for the text put the missing bracket in column 17.
        QTest::newRow("a tab counts one column") << QByteArray("<cc_config>\n\t<ncpus>2</ncpus\n</cc_config>\n")
                                                 << "(line 2, column 17)";
        // This tag is complete and only its name is wrong, so the place is where the tag starts,
        // not where it ends.
        QTest::newRow("wrong end tag: where it is")
            << QByteArray("<cc_config>\n<options>\n<ncpus>2</ncpus>\n</optionz>\n</cc_config>\n") << "(line 4, column 1)";
        QTest::newRow("empty") << QByteArray() << "The file is empty.";
        QTest::newRow("parses") << QByteArray("<cc_config/>") << "";
        // Every second byte is NUL, so the length must be given: 2 bytes for the mark and 8 for
        // four characters.
        QTest::newRow("UTF-16 with its mark") << QByteArray("\xFF\xFE<\0c\0c\0_\0", 10) << "save it as UTF-8.";
        QTest::newRow("UTF-16 without a mark") << QByteArray("<\0c\0c\0_\0", 8) << "save it as UTF-8.";
        QTest::newRow("a NUL cuts the text") << QByteArray("<cc_config>\n<options>\0</options>\n</cc_config>\n", 46)
                                             << "; the text ends at a NUL byte on line 2";
    }
    void parseProblemSaysWhereTheFaultIs()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, place);
        const QString problem = ParseProblem(content);
        QVERIFY2(place.isEmpty() ? problem.isEmpty() : problem.endsWith(place), qPrintable(problem));
    }

    // Markup the client cannot step over is named with its line, and a
    // save writes it after the root; comments are no such markup.
    void markupThatStopsTheClientIsNamed_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Compared with the start of the description, which may go on after it.
        QTest::addColumn<QString>("note");   // empty: none

        QTest::newRow("processing instruction in a section")
            << QByteArray("<cc_config>\n<log_flags><?pi data?></log_flags>\n</cc_config>")
            << "line 2: <?pi data?>: the client stops reading the file here";
        QTest::newRow("second one before the root")
            << QByteArray("<?xml version=\"1.0\"?>\n<?pi x?>\n<cc_config/>")
            << "line 2: <?pi x?>: the client finds no <cc_config> after it";
        QTest::newRow("comments stay") << QByteArray("<!-- a -->\n<cc_config><!-- b --></cc_config>") << "";
    }
    void markupThatStopsTheClientIsNamed()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, note);
        const QString path = Path("markup.xml");
        QVERIFY(WriteAll(path, content));
        // Such markup does not make the load fail here; it is recorded in the kept content, which
        // must be read after the load.
        QVERIFY(LoadDocument(path, pages, kept, log.Owner()));
        QStringList notes;
        for (const CKeptContent::Moved& moved : kept.MovedMarkup())
            notes << DescribeMoved(moved);
        // One note and no more: a duplicate or a note about the declaration would fail the row.
        QVERIFY2(note.isEmpty() ? notes.isEmpty() : notes.size() == 1 && notes[0].startsWith(note),
                 qPrintable(notes.join('\n')));
        const std::string saved = RenderDocument(pages, kept);
        // The row with comments has no instruction to look for, so the position is checked for the
        // other rows only.
        if (content.contains("<?pi"))
            QVERIFY2(saved.find("<?pi") > saved.find("</cc_config>"), saved.c_str());
    }

    void nonAsciiFileNameLoads()
    {
        // Mixes accented letters, a blank and a character outside Latin scripts, so that a
        // conversion to a narrow code page would not go unnoticed.
        const QString path = Path(QString::fromUtf8("d\xC3\xA9j\xC3\xA0 \xE6\x97\xA5.xml"));
        QVERIFY(WriteAll(path, kFiveLines));
        // value(0) gives a default message when the log is empty, where first() would need an
        // entry.
        QVERIFY2(LoadDocument(path, pages, kept, log.Owner()), qPrintable(log.messages.value(0).text));
    }

    void textRoundTrips_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("written");   // the element as written
        QTest::newRow("markup") << "a<b>&\"c'" << QByteArray("<v>a&lt;b&gt;&amp;&quot;c&apos;</v>");
        // The ampersand itself is escaped, so the six characters come back as typed and are not
        // turned into the letter A.
        QTest::newRow("character reference text") << "&#x41;" << QByteArray("<v>&amp;#x41;</v>");
        QTest::newRow("entity-like text") << "&amp; &lt;" << QByteArray("<v>&amp;amp; &amp;lt;</v>");
        QTest::newRow("non-ascii") << QString::fromUtf8("gr\xC3\xBC\xC3\x9F \xE4\xB8\xAD \xF0\x9F\x98\x80")
                                   << QByteArray("<v>gr\xC3\xBC\xC3\x9F \xE4\xB8\xAD \xF0\x9F\x98\x80</v>");
        QTest::newRow("inner blanks") << "a b" << QByteArray("<v>a b</v>");
    }
    void textRoundTrips()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, written);
        options->toWrite = {{"v", text}};
        const QString path = Path("roundtrip.xml");
        QVERIFY(SaveDocument(path, pages, kept));
        const QByteArray bytes = ReadAll(path);
        // Eight blanks are two levels of four, root and section. Together with the line end they
        // show that the element stands alone on its line with no blanks added to its text.
        QVERIFY2(bytes.contains("        " + written + kEol), bytes.constData());

        QVERIFY(LoadDocument(path, pages, kept, log.Owner()));
        QCOMPARE(options->loaded, (QList<QPair<QString, QString>>{{"v", text}}));
    }

    // TinyXML drops a text node made of blanks alone, so the element comes back without text and
    // the fake page records a null string. The blanks are lost between save and load.
    void blanksOnlyReadBackAsNoText()
    {
        options->toWrite = {{"v", "   "}};
        const QString path = Path("blanks.xml");
        QVERIFY(SaveDocument(path, pages, kept));
        QVERIFY(LoadDocument(path, pages, kept, log.Owner()));
        QCOMPARE(options->loaded, (QList<QPair<QString, QString>>{{"v", QString()}}));
    }

    void failedWriteIsReported_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("target is a folder") << "folder";
        QTest::newRow("parent is a file") << "file/cc_config.xml";
        // A save does not create the folder it is to write into.
        QTest::newRow("parent is missing") << "missing/cc_config.xml";
    }
    void failedWriteIsReported()
    {
        QFETCH(QString, target);
        QDir(tempDir->path()).mkpath("folder");
        // This plain file stands where the second row needs a folder; its content is checked
        // afterwards to show that the failed save left it alone.
        QVERIFY(WriteAll(Path("file"), "keep"));
        const FileResult result = SaveDocument(Path(target), pages, kept);
        QVERIFY2(!result.Done(), "the save must report that nothing was written");
        QVERIFY2(!result.error.isEmpty(), "a failed save must say why");
        QCOMPARE(ReadAll(Path("file")), QByteArray("keep"));
    }

    void failedWriteKeepsTheOldFile()
    {
#ifdef _WIN32
        QSKIP("Windows has no file-size limit that would make the write itself fail");
#else
        // A file-size limit makes the write itself fail, also for root.
        const QString path = Path("cc_config.xml");
        const QByteArray old = "<cc_config><log_flags/></cc_config>";
        QVERIFY(WriteAll(path, old));
        // 4096 characters of one byte each are well over the limit of 1024 set below, so the write
        // cannot complete.
        options->toWrite = {{"v", QString(4096, 'x')}};

        rlimit saved{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
        // The default action of this signal ends the process. Ignored, it lets the write return an
        // error that the save can report.
        auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered; a process may raise it again up to the hard limit
        // without privileges.
        small.rlim_cur = 1024;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        const FileResult result = SaveDocument(path, pages, kept);
        // Restored before any check, because a failed check returns at once and the limit would
        // then hold for all later writes of the process.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY2(!result.Done(), "a write that hits the size limit must be reported");
        QCOMPARE(ReadAll(path), old);
        // The old file must be the only one in the folder: a failed save may leave no partial or
        // temporary file behind.
        QCOMPARE(QDir(tempDir->path()).entryList(QDir::Files), QStringList{"cc_config.xml"});
#endif
    }

    void saveThroughSymlinkKeepsTheLink()
    {
#ifdef _WIN32
        QSKIP("QFile::link makes a shell shortcut (.lnk) on Windows, which the client does not follow; a symbolic "
              "link needs a privilege, and Wine makes none");
#endif
        QDir(tempDir->path()).mkpath("etc");
        const QString target = Path("etc/cc_config.xml");
        const QString link = Path("cc_config.xml");
        QVERIFY(WriteAll(target, "old"));
        // Group write is a bit that a common umask of 022 takes from new files, so a target
        // replaced by a newly made file without its mode would be noticed.
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup));
        QVERIFY(QFile::link(target, link));

        QVERIFY(SaveDocument(link, pages, kept));
        // Renaming a new file onto the link's own name would turn the link into a plain file and
        // leave the target old.
        QVERIFY2(QFileInfo(link).isSymLink(), "the link must stay a link");
        QCOMPARE(ReadAll(target), kFiveLines);
        QCOMPARE(QFileInfo(target).permissions() & kModeBits,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    }

    void saveKeepsPermissions()
    {
#ifdef _WIN32
        QSKIP("POSIX modes: Windows has access lists, and Qt's permissions there are only the read-only attribute");
#endif
        const QString path = Path("cc_config.xml");
        QVERIFY(WriteAll(path, "old"));
        // Readable for others but not for the group is a mode that new files hardly get by
        // default, so a match means it was carried over.
        const QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(path, perms));
        QVERIFY(SaveDocument(path, pages, kept));
        QCOMPARE(QFileInfo(path).permissions() & kModeBits, perms);
    }
};

// Starts a QCoreApplication, so the tests run without a display. The moc output is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestConfigDocument)
#include "test_configdocument.moc"
