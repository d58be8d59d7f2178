// kestrova-cli's commands on a project's app_config.xml (--project): the
// project found in a data folder by URL or name, values set, read back and
// removed as the client reads them, refusals that leave the file alone,
// and the check against the client's applications.
#include "cli/runcli.h"
#include "platform/savelock.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// What the client is taken to know: one project and two applications, of which only gpu_app has a
// version, with plan class cuda. The tests lean on these values: the folder name below follows
// from the URL, cpu_app is a known application without settings, and any plan class but cuda is
// unknown for gpu_app.
const QByteArray kState = R"(<client_state>
<project><master_url>http://127.0.0.1:1/test_project/</master_url><project_name>Test Project</project_name></project>
<app><name>cpu_app</name></app>
<app><name>gpu_app</name></app>
<app_version><app_name>gpu_app</app_name><version_num>1</version_num><plan_class>cuda</plan_class></app_version>
</client_state>
)";

// A throwaway data folder with the state above and an empty project folder. Each test, and each
// data row, builds its own, so nothing one command saves can reach another test; the folder is
// deleted with the object.
class CDataFolder
{
public:
    CDataFolder()
    {
        QFile state(m_dir.filePath(QStringLiteral("client_state.xml")));
        m_ok = state.open(QIODevice::WriteOnly) && state.write(kState) == kState.size()
            && QDir(m_dir.path()).mkpath(QStringLiteral("projects/127.0.0.1_1_test_project"));
    }
    bool Ok() const { return m_ok && m_dir.isValid(); }
    QString Path() const { return m_dir.path(); }
    // Only the path: the constructor makes the folder but not this file, so a test can take its
    // absence as proof that nothing was saved.
    QString File() const { return m_dir.filePath(QStringLiteral("projects/127.0.0.1_1_test_project/app_config.xml")); }
    // A file that is missing or can't be opened reads as empty. A check that some text is absent
    // would then pass by itself, so it needs a second check for text that must be there.
    QByteArray Content() const
    {
        QFile file(File());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

// Output and errors go into one arg() call, which fills both places in a single pass; chained
// calls would replace a %3 that happened to stand in the command's own output.
QString Both(const CliResult& r)
{
    return QStringLiteral("status %1\nstdout:\n%2\nstderr:\n%3").arg(r.status).arg(r.out, r.err);
}

} // namespace

class TestCliAppConfig : public QObject
{
    Q_OBJECT

private slots:
    // The steps build on one file: set creates it, get reads it, unset removes a row, and the last
    // set finds the value the first one left.
    void setGetUnset()
    {
        CDataFolder data;
        QVERIFY2(data.Ok(), "data folder");
        // Written in lower case while the state has "Test Project": the name is matched without
        // regard to case.
        const QStringList project{QStringLiteral("--project"), QStringLiteral("test project")};

        // Numbers are given in forms that the file and get don't repeat: 0.50 is saved as 0.5, .25
        // reads back as 0.25, and 0x4 as 4.
        CliResult r = RunCli(QStringList{QStringLiteral("set")} + project
                                 + QStringList{QStringLiteral("app[gpu_app].gpu_versions.gpu_usage=0.50"),
                                               QStringLiteral("app[gpu_app].gpu_versions.cpu_usage=.25"),
                                               QStringLiteral("app_version[gpu_app/cuda].cmdline=--fast"),
                                               QStringLiteral("project_max_concurrent=0x4")},
                             data.Path());
        QVERIFY2(r.status == 0 && r.out.startsWith(QLatin1String("saved: ")), qPrintable(Both(r)));
        QVERIFY2(data.Content().contains("<gpu_usage>0.5</gpu_usage>"), data.Content().constData());

        // Values come one to a line in the order asked. cpu_app has no row in the file, which is
        // no error: its limit reads as 0.
        r = RunCli(QStringList{QStringLiteral("get")} + project
                       + QStringList{QStringLiteral("project_max_concurrent"),
                                     QStringLiteral("app[gpu_app].gpu_versions.cpu_usage"),
                                     QStringLiteral("app[cpu_app].max_concurrent")},
                   data.Path());
        QVERIFY2(r.status == 0 && r.out == QLatin1String("4\n0.25\n0\n"), qPrintable(Both(r)));

        // By URL, without its scheme; the row goes, the others stay.
        r = RunCli({QStringLiteral("unset"), QStringLiteral("--project"), QStringLiteral("127.0.0.1:1/test_project"),
                    QStringLiteral("app_version[gpu_app/cuda]"), QStringLiteral("--json")},
                   data.Path());
        // With --json, stdout must be one JSON object; anything else parses to an empty object,
        // and "changed" then reads as false.
        const QJsonObject report = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QVERIFY2(r.status == 0 && report.value(QStringLiteral("changed")).toBool(), qPrintable(Both(r)));
        // gpu_usage must still be there, which also rules out a file that is missing or emptied.
        QVERIFY2(!data.Content().contains("app_version") && data.Content().contains("gpu_usage"),
                 data.Content().constData());

        // The file already holds this value from the 0x4 above, so the command succeeds but
        // reports "unchanged" instead of "saved".
        r = RunCli(QStringList{QStringLiteral("set")} + project + QStringList{QStringLiteral("project_max_concurrent=4")},
                   data.Path());
        QVERIFY2(r.status == 0 && r.out.startsWith(QLatin1String("unchanged: ")), qPrintable(Both(r)));
    }

    // Any application can be named: one whose name would end the name or
    // its brackets early is written in quotes, and get prints it so.
    void applicationNamesWithAnyCharacter_data()
    {
        QTest::addColumn<QString>("app");       // as the file has it
        QTest::addColumn<QString>("written");   // as a name writes it
        QTest::newRow("equals sign") << "a=b" << "\"a=b\"";
        // Inside the quotes, each quote and each backslash gets a backslash before it, so the
        // name's final \" is written \\\" and then the closing quote follows.
        QTest::newRow("quote and backslash") << "say \"hi\\\"" << "\"say \\\"hi\\\\\\\"\"";
        QTest::newRow("closing bracket") << "x]y" << "\"x]y\"";
        QTest::newRow("plain") << "cpu_app" << "cpu_app";
    }
    void applicationNamesWithAnyCharacter()
    {
        QFETCH(QString, app);
        QFETCH(QString, written);
        CDataFolder data;
        QVERIFY2(data.Ok(), "data folder");
        // The name goes into XML here, whose escaping is separate from that of the command's
        // names: a quote becomes an entity in the file but a backslash pair in the operand.
        QString escaped = app.toHtmlEscaped();
        QFile file(data.File());
        const QByteArray text = "<app_config><app><name>" + escaped.toUtf8() + "</name><max_concurrent>1</max_concurrent>"
                                "</app></app_config>\n";
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        // Closed before the command runs, so that the text is on disk and not still in this
        // object's buffer.
        file.close();
        const QString name = "app[" + written + "].max_concurrent";
        CliResult r = RunCli({QStringLiteral("set"), QStringLiteral("--project"), QStringLiteral("Test Project"), name + "=3"},
                             data.Path());
        QVERIFY2(r.status == 0, qPrintable(Both(r)));
        // The value must change from 1 to 3 in the planted row. A name read wrongly would miss
        // that row and could add a second one, hence the count.
        QVERIFY2(data.Content().contains("<max_concurrent>3</max_concurrent>") && data.Content().count("<app>") == 1,
                 data.Content().constData());
        // Without names, get lists what is set as name=value, in the same spelling that set
        // accepts.
        r = RunCli({QStringLiteral("get"), QStringLiteral("--project"), QStringLiteral("Test Project")}, data.Path());
        QVERIFY2(r.status == 0 && r.out.contains(name + "=3"), qPrintable(Both(r)));
    }

    void refusalsLeaveTheFile_data()
    {
        QTest::addColumn<QString>("operand");
        QTest::addColumn<QString>("message");
        QTest::newRow("GPU share of 0") << "app[gpu_app].gpu_versions.gpu_usage=0" << "Invalid <gpu_usage> value";
        QTest::newRow("number with text") << "app[gpu_app].max_concurrent=2x" << "Invalid <max_concurrent> value";
        QTest::newRow("unknown field") << "app[gpu_app].max_concurent=2" << "Unknown field";
        // Without an application in brackets the name is looked up among the project's own
        // options, where the limit is called project_max_concurrent.
        QTest::newRow("unknown option") << "max_concurrent=2" << "Unknown option";
    }

    // The first operand is valid and the second is refused. Since the file doesn't exist
    // beforehand, its absence afterwards shows that the good value wasn't saved on its own either.
    void refusalsLeaveTheFile()
    {
        QFETCH(QString, operand);
        QFETCH(QString, message);
        CDataFolder data;
        QVERIFY2(data.Ok(), "data folder");
        const CliResult r = RunCli({QStringLiteral("set"), QStringLiteral("--project"), QStringLiteral("Test Project"),
                                    QStringLiteral("app[gpu_app].max_concurrent=1"), operand},
                                   data.Path());
        QVERIFY2(r.status == 2 && r.err.contains(message), qPrintable(Both(r)));
        QVERIFY2(!QFile::exists(data.File()), "nothing written");
    }

    // A file another save holds for longer than the wait: the same status
    // as for cc_config.xml (2, nothing was saved), and the file is left.
    void busyFileIsLeftAlone_data()
    {
        QTest::addColumn<bool>("project");
        QTest::newRow("cc_config.xml") << false;
        QTest::newRow("app_config.xml") << true;
    }
    void busyFileIsLeftAlone()
    {
        QFETCH(bool, project);
        CDataFolder data;
        QVERIFY2(data.Ok(), "data folder");
        const QString file = project ? data.File() : data.Path() + QStringLiteral("/cc_config.xml");
        const QByteArray old = project ? QByteArray("<app_config/>\n") : QByteArray("<cc_config/>\n");
        QFile planted(file);
        QVERIFY(planted.open(QIODevice::WriteOnly) && planted.write(old) == old.size());
        planted.close();
        // Taken on the path the command will save to, and kept in scope until the test ends, so
        // the command meets a held lock throughout its wait.
        const CSaveLock held = CSaveLock::Acquire(file.toStdU16String());
        QVERIFY2(held.Status() == CSaveLock::State::Held, "the lock is not held");
        const QStringList arguments = project ? QStringList{"set", "--project", "Test Project", "app[gpu_app].max_concurrent=1"}
                                              : QStringList{"set", "--file", file, "options.ncpus=3"};
        const CliResult r = RunCli(arguments, data.Path());
        QVERIFY2(r.status == 2 && r.err.contains("nothing was saved"), qPrintable(Both(r)));
        QFile after(file);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), old);
    }

    // Without --host, --apply tells the local client, which reads only its
    // own projects' files: another file is refused before it is written.
    // %D: the local data folder, %O: another client's.
    void applyOnlyWhatTheLocalClientReads_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("--file elsewhere") << QStringList{"--project", "Test Project", "--file", "%O/app_config.xml"}
                                          << "--apply without --host tells the local client, which reads "
                                             "%D/projects/127.0.0.1_1_test_project/app_config.xml, not "
                                             "%O/app_config.xml.\n";
        // The local folder is named with a slash at its end because the test passes it that way;
        // the first message joins the same folder to a path without doubling the slash.
        QTest::newRow("--data-dir of another client") << QStringList{"--project", "Test Project", "--data-dir", "%O"}
                                                      << "--apply without --host tells the local client, whose data "
                                                         "folder is %D/, not the one of --data-dir.\n";
        QTest::newRow("--file of no project") << QStringList{"--project", "seti", "--file", "%O/app_config.xml"}
                                              << "--apply without --host tells the local client about a project of "
                                                 "its data folder; none was found for %O/app_config.xml.\n";
    }

    void applyOnlyWhatTheLocalClientReads()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // Both folders hold the same project, so in the second row the project is found in the
        // other folder too, and the refusal can only come from whose folder it is.
        CDataFolder local, other;
        QVERIFY2(local.Ok() && other.Ok(), "data folders");
        // Takes its text by value, so the replacements work on a copy; the arguments and the
        // expected message get the same paths.
        const auto fill = [&](QString text) { return text.replace("%D", local.Path()).replace("%O", other.Path()); };
        QStringList command{"set", "--apply"};
        for (const QString& argument : arguments)
            command << fill(argument);
        const CliResult r = RunCli(command << "app[gpu_app].max_concurrent=1", local.Path() + u'/');
        // The paths are named in the platform's form (C:\...\app_config.xml
        // on Windows); the messages hold no other '/'.
        QCOMPARE(r.err, QDir::toNativeSeparators(fill(message)));
        QCOMPARE(r.status, 2);
        // Three places a wrong save could land: the project's file in either folder, and the path
        // given with --file.
        QVERIFY2(!QFile::exists(local.File()) && !QFile::exists(other.File())
                     && !QFile::exists(other.Path() + "/app_config.xml"),
                 "nothing written");
    }

    void checkAgainstTheClientsApplications()
    {
        CDataFolder data;
        QVERIFY2(data.Ok(), "data folder");
        QFile file(data.File());
        QVERIFY2(file.open(QIODevice::WriteOnly)
                     && file.write("<app_config>\n<app><name>gpu_ap</name></app>\n<app_version><app_name>gpu_app"
                                   "</app_name><plan_class>opencl</plan_class></app_version>\n</app_config>\n")
                            > 0,
                 "file written");
        file.close();
        const CliResult r = RunCli({QStringLiteral("check"), QStringLiteral("--project"), QStringLiteral("Test Project")},
                                   data.Path());
        // Findings give status 1, apart from the 2 of a refused command. Rows are counted from 1
        // within their kind, so both are number 1.
        QVERIFY2(r.status == 1 && r.out.contains(QLatin1String("line 2: app[1].name: ignored:"))
                     && r.out.contains(QLatin1String("unknown application 'gpu_ap'"))
                     && r.out.contains(QLatin1String("line 3: app_version[1].plan_class: ignored:")),
                 qPrintable(Both(r)));

        // A project that isn't found is refused with the URLs of those that are, so the user can
        // pick one.
        const CliResult unknown =
            RunCli({QStringLiteral("show"), QStringLiteral("--project"), QStringLiteral("seti")}, data.Path());
        QVERIFY2(unknown.status == 2 && unknown.err.contains(QLatin1String("http://127.0.0.1:1/test_project/")),
                 qPrintable(Both(unknown)));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCliAppConfig)
#include "test_cliappconfig.moc"
