// kestrova-cli's --project commands against a real 7.20 client on loopback
// (a temporary data folder, a free port, its network off), attached to a
// project of its own with two applications and a GPU plan class. With
// --host: the project found in the client's state, the file read with
// get_app_config, edited and written by the client with set_app_config,
// and, with --apply, what the client said about it on re-reading. Without:
// the client's data folder is the local one, the file is saved there, and
// --apply gives the client's answer in the same words.
#include "runcli.h"
#include "support/boincclients.h"
#include "support/files.h"
#include "support/testproject.h"

#include "cli/clientoptions.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace kestrova;
using namespace kestrova::test;

namespace {

const QString kPassword = QStringLiteral("project pass");

const QByteArray kHandFile = "<app_config>\n<!-- by hand -->\n<app><name>gpu_app</name><max_concurrent>1</max_concurrent>"
                             "<mine>x</mine></app>\n</app_config>\n";

QString Both(const CliResult& r)
{
    return QStringLiteral("status %1\nstdout:\n%2\nstderr:\n%3").arg(r.status).arg(r.out, r.err);
}

// The program's GUI RPC part, for which the local client, on localhost's
// default port, is the one at `local`: the test's client, on a port of
// its own, or a port where nothing listens. Everything else, the password
// from the local data folder included, is the program's.
NetworkFactory LocalClientAt(const RpcEndpoint& local)
{
    class CAccess : public cli::CClientAccess
    {
    public:
        CAccess(cli::CommandContext& context, RpcEndpoint local) : CClientAccess(context), m_local(std::move(local)) {}
        void UseLocalClient() override
        {
            QCommandLineParser parser;
            parser.addOptions(cli::ClientOptions());
            if (!parser.parse({cli::kProgramName, "--host", m_local.ToString()}) || !Read(parser))
                qFatal("the local client's address is not read");
        }

    private:
        RpcEndpoint m_local;
    };
    return [local](cli::CommandContext& context) -> std::unique_ptr<cli::INetwork> {
        return std::make_unique<CAccess>(context, local);
    };
}

} // namespace

class TestCliAppConfigPeer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(kBoincClient), "Debian's boinc-client must be installed (the test command installs it)");
        QSet<quint16> taken;
        const quint16 port = FreePort(taken);
        QVERIFY2(port != 0, "a free port");
        m_clients.push_back(std::make_unique<CBoincClient>(kPassword, port));
        QVERIFY2(AttachTestProject(m_clients.front()->Folder()), "the project's state, account and folder written");
        QVERIFY2(WriteAll(File(), kHandFile), "app_config.xml written");
        const QString started = m_clients.front()->Start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const QString answering = WaitUntilAnswering(m_clients);
        QVERIFY2(answering.isEmpty(), qPrintable(answering));
        m_nobody = FreePort(taken);
        QVERIFY2(m_nobody != 0, "a free port where nothing listens");
    }

    void cleanupTestCase() { m_clients.clear(); }

    // Each row starts from the hand-written file. %H: the client,
    // %U: the project's URL; `out` and `err` are patterns of the whole
    // output; `file` is what the client's file then holds (a pattern), or
    // "hand" for the hand-written file untouched.
    void onClient_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("password");   // KESTROVA_RPC_PASSWORD
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("file");

        const QString saved = "saved: app_config\\.xml of %U on %H\n";
        const QString note = "note: %H writes app_config\\.xml with its own writer: comments and elements it does not "
                             "know are not kept, and an application without GPU shares gets gpu_usage 0, which it "
                             "reports as a problem\\.\n";
        QTest::newRow("set --apply: written by the client, its problem line")
            << QStringList{"set", "--project", "test_project", "--host", "%H", "--apply",
                           "app[gpu_app].max_concurrent=2", "app[no_such_app].max_concurrent=1"}
            << kPassword << 1
            // The client's writer gave both applications a gpu_usage of 0.
            << saved + "%H: The client re-read app_config\\.xml: 3 problems\n"
                       "  gpu_usage must be positive in app_config\\.xml\n"
                       "  gpu_usage must be positive in app_config\\.xml\n"
                       "  Your app_config\\.xml file refers to an unknown application 'no_such_app'\\.  Known "
                       "applications: 'cpu_app', 'gpu_app'\n"
            << note
            << "(?s)^(?!.*by hand).*<name>gpu_app</name>.*<max_concurrent>2</max_concurrent>.*no_such_app.*$";
        QTest::newRow("set --apply by name: unchanged, not sent, re-read all the same")
            << QStringList{"set", "--project", "Kestrova Test Project", "--host", "%H", "--apply",
                           "app[gpu_app].max_concurrent=1"}
            << kPassword << 0
            << "unchanged: app_config\\.xml of %U on %H\n%H: The client re-read app_config\\.xml: no problems\n" << ""
            << "hand";
        QTest::newRow("unset without --apply") << QStringList{"unset", "--project", "%U", "--host", "%H",
                                                              "app[gpu_app]"}
                                               << kPassword << 0 << saved << note
                                               << "(?s)^(?!.*gpu_app)(?!.*by hand).*<app_config>.*$";
        QTest::newRow("get") << QStringList{"get", "--project", "test_project", "--host", "%H",
                                            "app[gpu_app].max_concurrent", "project_max_concurrent"}
                             << kPassword << 0 << "1\n0\n" << "" << "hand";
        QTest::newRow("check: an element the client does not read")
            << QStringList{"check", "--project", "test_project", "--host", "%H"} << kPassword << 1
            << "line 3: [^\n]*mine: ignored: [^\n]+\n" << "1 finding\\(s\\)\n" << "hand";
        QTest::newRow("show: the file as a save writes it")
            << QStringList{"show", "--project", "test_project", "--host", "%H"} << kPassword << 0
            << "(?s)<\\?xml [^\n]*\n<app_config>\n    <!-- by hand -->\n.*<max_concurrent>1</max_concurrent>\n"
               "        <mine>x</mine>\n.*</app_config>\n"
            << ""
            << "hand";
        QTest::newRow("wrong password: nothing read, nothing written")
            << QStringList{"set", "--project", "test_project", "--host", "%H", "app[gpu_app].max_concurrent=5"}
            << "not it" << 3 << "" << "%H: wrong password\\.\n" << "hand";
        QTest::newRow("no such project on the client")
            << QStringList{"get", "--project", "einstein", "--host", "%H"} << kPassword << 2 << ""
            << "%H: no project einstein; the client has: %U\n" << "hand";
        QTest::newRow("--file with --host") << QStringList{"show", "--project", "test_project", "--host", "%H",
                                                           "--file", "x.xml"}
                                            << kPassword << 2 << ""
                                            << "--host reads the project's file from the client: it takes neither "
                                               "--file nor --data-dir\\.\n"
                                            << "hand";
    }

    void onClient()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, password);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QString, file);
        QVERIFY2(WriteAll(File(), kHandFile), "app_config.xml written");
        const QString host = m_clients.front()->Endpoint().ToString();
        const auto fill = [&](QString text, bool pattern) {
            return text.replace("%H", pattern ? QRegularExpression::escape(host) : host)
                .replace("%U", pattern ? QRegularExpression::escape(kTestProjectUrl) : kTestProjectUrl);
        };
        for (QString& argument : arguments)
            argument = fill(argument, false);

        const CliResult result = RunCli(arguments, QString(), QString(), {{"KESTROVA_RPC_PASSWORD", password}});
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(fill(out, true))).match(result.out).hasMatch(),
                 qPrintable(Both(result)));
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(fill(err, true))).match(result.err).hasMatch(),
                 qPrintable(Both(result)));
        QCOMPARE(result.status, status);
        const QByteArray now = ReadAll(File());
        if (file == "hand")
            QVERIFY2(now == kHandFile, now.constData());
        else
            QVERIFY2(QRegularExpression(file).match(QString::fromUtf8(now)).hasMatch(), now.constData());
        QVERIFY2(!result.out.contains(kPassword) && !result.err.contains(kPassword), "the password shows");
    }

    // --json: the object of the local form with the client, the project and
    // the client's answer.
    void jsonApply()
    {
        QVERIFY2(WriteAll(File(), kHandFile), "app_config.xml written");
        const QString host = m_clients.front()->Endpoint().ToString();
        const CliResult result =
            RunCli({"set", "--json", "--project", "test_project", "--host", host, "--apply",
                    "app_version[gpu_app/opencl].avg_ncpus=1"},
                   QString(), QString(), {{"KESTROVA_RPC_PASSWORD", kPassword}});
        QCOMPARE(result.status, 1);
        QVERIFY2(result.out.endsWith(u'\n') && result.out.count(u'\n') == 1, qPrintable(Both(result)));
        const QJsonObject report = QJsonDocument::fromJson(result.out.toUtf8()).object();
        QCOMPARE(report["host"].toString(), host);
        QCOMPARE(report["project"].toString(), kTestProjectUrl);
        QCOMPARE(report["changed"].toBool(), true);
        QCOMPARE(report["applied"].toBool(), true);
        const QJsonObject apply = report["apply"].toObject();
        QCOMPARE(apply["result"].toString(), QStringLiteral("applied with problems"));
        // The client's writer gave gpu_app a gpu_usage of 0.
        QCOMPARE(apply["summary"].toString(), QStringLiteral("The client re-read app_config.xml: 2 problems"));
        const QJsonArray problems = apply["problems"].toArray();
        QVERIFY2(problems.size() == 2 && problems[0].toString() == QLatin1String("gpu_usage must be positive in app_config.xml")
                     && problems[1].toString().contains(QLatin1String("plan class 'opencl' doesn't match any app versions")),
                 qPrintable(Both(result)));
    }

    // Without --host: the file saved in the local data folder, then the local
    // client's answer about it as with --host. Each row starts from the
    // hand-written file, or with `asSaved` from it as a save writes it.
    // %F: the file, %H: the client; `running`: whether the local client is
    // the test's client or a port where nothing listens.
    void localApply_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("asSaved");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");

        const QString answer = "%H: The client re-read app_config\\.xml: ";
        QTest::newRow("a good file: found, no problems")
            << QStringList{"set", "--project", "test_project", "--apply", "app[gpu_app].max_concurrent=2"} << false
            << true << 0
            << "saved: %F\n" + answer + "no problems\n" << "";
        QTest::newRow("unchanged: re-read all the same")
            << QStringList{"set", "--project", "Kestrova Test Project", "--apply", "app[gpu_app].max_concurrent=1"}
            << true << true << 0 << "unchanged: %F\n" + answer + "no problems\n" << "";
        QTest::newRow("an unknown application: its problem line, exit 1")
            << QStringList{"set", "--project", "test_project", "--file", "%F", "--apply",
                           "app[no_such_app].max_concurrent=1"}
            << false << true << 1
            << "saved: %F\n" + answer + "1 problem\n"
                   "  Your app_config\\.xml file refers to an unknown application 'no_such_app'\\.  Known "
                   "applications: 'cpu_app', 'gpu_app'\n"
            << "";
        QTest::newRow("no local client: saved, not applied, exit 3")
            << QStringList{"set", "--project", "test_project", "--apply", "project_max_concurrent=3"} << false << false
            << 3
            << "saved: %F\n" << "%H: connection refused\\. [^\n]+\n";
    }

    void localApply()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, asSaved);
        QFETCH(bool, running);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QVERIFY2(WriteAll(File(), kHandFile), "app_config.xml written");
        if (asSaved) {
            const CliResult shown = RunCli({"show", "--project", "test_project"}, m_clients.front()->Folder() + u'/');
            QVERIFY2(shown.status == 0 && WriteAll(File(), shown.out.toUtf8()), qPrintable(Both(shown)));
        }
        const RpcEndpoint local = running ? m_clients.front()->Endpoint() : RpcEndpoint{"127.0.0.1", m_nobody};
        const auto fill = [&](QString text, bool pattern) {
            const auto as = [pattern](const QString& value) { return pattern ? QRegularExpression::escape(value) : value; };
            return text.replace("%H", as(local.ToString())).replace("%F", as(File()));
        };
        for (QString& argument : arguments)
            argument = fill(argument, false);

        // No KESTROVA_RPC_PASSWORD: the local client's password is its data folder's.
        const CliResult result = RunCli(arguments, m_clients.front()->Folder() + u'/', QString(), {}, LocalClientAt(local));
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(fill(out, true))).match(result.out).hasMatch(),
                 qPrintable(Both(result)));
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(fill(err, true))).match(result.err).hasMatch(),
                 qPrintable(Both(result)));
        QCOMPARE(result.status, status);
        // The file is this program's save, not the client's writing.
        QVERIFY2(ReadAll(File()).contains("<!-- by hand -->"), ReadAll(File()).constData());
    }

    // --json without --host: the fields of the --host form's answer, and
    // of its failure where no client answers.
    void localApplyJson_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("result");   // apply.result; empty: apply.error instead
        QTest::addColumn<QString>("text");     // apply.summary or apply.error, a pattern

        QTest::newRow("the client's problem") << true << 1 << "applied with problems"
                                              << "The client re-read app_config\\.xml: 1 problem";
        QTest::newRow("no local client") << false << 3 << "" << "127\\.0\\.0\\.1:\\d+: connection refused\\..*";
    }

    void localApplyJson()
    {
        QFETCH(bool, running);
        QFETCH(int, status);
        QFETCH(QString, result);
        QFETCH(QString, text);
        QVERIFY2(WriteAll(File(), kHandFile), "app_config.xml written");
        const RpcEndpoint local = running ? m_clients.front()->Endpoint() : RpcEndpoint{"127.0.0.1", m_nobody};
        const CliResult run = RunCli({"set", "--json", "--project", "test_project", "--apply",
                                      "app[no_such_app].max_concurrent=1"},
                                     m_clients.front()->Folder() + u'/', QString(), {}, LocalClientAt(local));
        QCOMPARE(run.status, status);
        QVERIFY2(run.out.endsWith(u'\n') && run.out.count(u'\n') == 1, qPrintable(Both(run)));
        const QJsonObject report = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(report["file"].toString(), File());
        QCOMPARE(report["project"].toString(), kTestProjectUrl);
        QCOMPARE(report["changed"].toBool(), true);
        QCOMPARE(report["applied"].toBool(), !result.isEmpty());
        const QJsonObject apply = report["apply"].toObject();
        QCOMPARE(apply["host"].toString(), local.ToString());
        QCOMPARE(apply["result"].toString(), result);
        const QString said = apply[result.isEmpty() ? "error" : "summary"].toString();
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(text)).match(said).hasMatch(), qPrintable(Both(run)));
        if (!result.isEmpty()) {
            const QJsonArray problems = apply["problems"].toArray();
            QVERIFY2(problems.size() == 1 && problems[0].toString().contains("unknown application 'no_such_app'"),
                     qPrintable(Both(run)));
        }
    }

private:
    QString File() const { return TestProjectFolder(m_clients.front()->Folder()) + QStringLiteral("/app_config.xml"); }

    BoincClients m_clients;
    quint16 m_nobody = 0;
};

QTEST_GUILESS_MAIN(TestCliAppConfigPeer)
#include "test_cliappconfigpeer.moc"
