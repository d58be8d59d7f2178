// kestrova-cli's --project commands with --host against a real 7.20 client
// on loopback (a temporary data folder, a free port, its network off),
// attached to a project of its own with two applications and a GPU plan
// class: the project found in the client's state, the file read with
// get_app_config, edited and written by the client with set_app_config,
// and, with --apply, what the client said about it on re-reading.
#include "runcli.h"
#include "support/boincclients.h"
#include "support/files.h"
#include "support/testproject.h"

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

private:
    QString File() const { return TestProjectFolder(m_clients.front()->Folder()) + QStringLiteral("/app_config.xml"); }

    BoincClients m_clients;
};

QTEST_GUILESS_MAIN(TestCliAppConfigPeer)
#include "test_cliappconfigpeer.moc"
