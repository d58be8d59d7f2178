// kestrova-cli against two real BOINC clients on loopback (see
// support/boincclients.h), both with the same password as a fleet would
// have: set and unset --apply on the file in a client's data folder, push
// to both, pull, and what a wrong password and a port where nothing
// listens give. The first client's data folder stands in for the local
// one, so that its gui_rpc_auth.cfg is the default password.
#include "runcli.h"
#include "support/boincclients.h"
#include "support/files.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrova;
using namespace kestrova::test;

namespace {

const QString kPassword = "shared pass";

// The times of result lines, which vary, as "T".
QString WithoutTimes(QString text)
{
    static const QRegularExpression time(QStringLiteral("\\(\\d+\\.\\d\\d s\\)"));
    return text.replace(time, QStringLiteral("(T s)"));
}

// An element no page edits and the client does not know: where the file is
// saved with the elements the pages do not edit, the client reports it.
const QByteArray kUnknownTag = "kestrova_unknown_tag";
const QString kUnknownTagProblem = "  Unrecognized tag in cc_config.xml: <kestrova_unknown_tag>\n";

const QByteArray kPushed = "<cc_config><log_flags><checkpoint_debug>1</checkpoint_debug></log_flags>"
                           "<options><fetch_on_update>1</fetch_on_update><kestrova_unknown_tag>1</kestrova_unknown_tag>"
                           "</options></cc_config>";

QJsonValue ParseJson(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// What a client keeps of a file sent to it: white space at both ends
// trimmed, one line end added.
QByteArray AsTheClientWritesIt(const QString& text)
{
    return text.toUtf8().trimmed() + '\n';
}

} // namespace

class TestCliPeer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString why = StartClients({kPassword, kPassword}, m_clients);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        m_nobody = FreePortBesideClients();
        QVERIFY2(m_nobody, "no free port");
    }

    void cleanupTestCase()
    {
        m_clients.clear();
    }

    // The file in the client's data folder, saved and re-read; the second
    // time it does not change and is re-read all the same.
    void setApply()
    {
        CBoincClient& client = *m_clients[0];
        const QString file = client.ConfigPath();
        QVERIFY(WriteAll(file, "<cc_config><options><" + kUnknownTag + ">1</" + kUnknownTag + "></options></cc_config>"));
        const QString host = client.Endpoint().ToString();
        const QStringList apply{"--file", file, "--apply", "--host", host};

        CliResult result = RunCli(QStringList{"set"} + apply + QStringList{"options.fetch_minimal_work=1",
                                                                             "log_flags.checkpoint_debug=1"},
                                  LocalFolder());
        const bool kept = ReadAll(file).contains(kUnknownTag);
        QCOMPARE(result.err, QString());
        QCOMPARE(WithoutTimes(result.out),
                 "saved: " + file + "\n" + host +
                     (kept ? ": applied with problems: The client re-read the file: 2 options applied, 1 problem (T s)\n" +
                                 kUnknownTagProblem
                           : ": applied: The client re-read the file: 2 options applied, no problems (T s)\n"));
        QCOMPARE(result.status, kept ? 1 : 0);

        // Unchanged, and applied all the same: a rerun is how a failed apply is retried.
        result = RunCli(QStringList{"set"} + apply + QStringList{"log_flags.checkpoint_debug=1"}, LocalFolder());
        QCOMPARE(WithoutTimes(result.out),
                 "unchanged: " + file + "\n" + host +
                     (kept ? ": applied with problems: The client re-read the file: 2 options applied, 1 problem (T s)\n" +
                                 kUnknownTagProblem
                           : ": applied: The client re-read the file: 2 options applied, no problems (T s)\n"));
        QCOMPARE(result.status, kept ? 1 : 0);

        result = RunCli(QStringList{"unset", "--json"} + apply + QStringList{"log_flags.checkpoint_debug"},
                        LocalFolder());
        QCOMPARE(result.err, QString());
        const QJsonObject report = ParseJson(result.out).toObject();
        QCOMPARE(report["changed"].toBool(), true);
        const QJsonObject row = report["apply"].toObject();
        QCOMPARE(row["result"].toString(), kept ? QString("applied with problems") : QString("applied"));
        QCOMPARE(row["host"].toString(), QString("127.0.0.1"));
        QCOMPARE(row["port"].toInt(), int(client.Endpoint().port));
        QCOMPARE(row["optionsApplied"].toInt(), 1);   // fetch_minimal_work is left
        QCOMPARE(row["version"].toString(), QString("7.20.5"));
        QCOMPARE(row["problems"].toArray().size(), kept ? 1 : 0);
        QCOMPARE(result.status, kept ? 1 : 0);
    }

    // One file to both clients at once: each writes what show prints and
    // says what it made of it. Then pulled back as it is.
    void pushToTwoAndPull()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("cc_config.xml");
        QVERIFY(WriteAll(file, kPushed));
        const QString shown = RunCli({"show", "--file", file}).out;
        const bool kept = shown.contains(kUnknownTag);

        const CliResult result = RunCli({"push", "--file", file, "--host", Host(0), "--host", Host(1)}, LocalFolder());
        QString expected;
        for (int i = 0; i < 2; ++i) {
            expected += Host(i) + (kept ? ": applied with problems: The client re-read the file: 2 options applied, "
                                          "1 problem (T s)\n" +
                                              kUnknownTagProblem
                                        : ": applied: The client re-read the file: 2 options applied, no problems "
                                          "(T s)\n");
            QCOMPARE(ReadAll(m_clients[i]->ConfigPath()), AsTheClientWritesIt(shown));
        }
        QCOMPARE(result.err, QString());
        QCOMPARE(WithoutTimes(result.out), expected);
        QCOMPARE(result.status, kept ? 1 : 0);

        // pull: the client's file byte for byte, here and from the program.
        CliResult pulled = RunCli({"pull", "--host", Host(1)}, LocalFolder());
        QCOMPARE(pulled.out.toUtf8(), ReadAll(m_clients[1]->ConfigPath()));
        QCOMPARE(pulled.status, 0);
        pulled = RunCli({"pull", "--json", "--host", Host(1)}, LocalFolder());
        const QJsonObject row = ParseJson(pulled.out).toObject();
        QCOMPARE(row["result"].toString(), QString("read"));
        QCOMPARE(row["config"].toString().toUtf8(), ReadAll(m_clients[1]->ConfigPath()));
        QCOMPARE(row["version"].toString(), QString("7.20.5"));

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KESTROVA_RPC_PASSWORD", kPassword);
        program.setProcessEnvironment(environment);
        program.start(KESTROVA_CLI, {"pull", "--host", Host(0)});
        QVERIFY2(program.waitForFinished(30000), "the program did not finish");
        QCOMPARE(program.readAllStandardError(), QByteArray());
        QCOMPARE(program.readAllStandardOutput(), ReadAll(m_clients[0]->ConfigPath()));
        QCOMPARE(program.exitCode(), 0);
    }

    // A wrong password and a port where nothing listens: their rows, and
    // the exit status of a host that failed among others and of all of
    // them failing.
    void failures_data()
    {
        QTest::addColumn<QStringList>("arguments");   // %0, %1: the clients, %N: nothing listening
        QTest::addColumn<QString>("variable");        // KESTROVA_RPC_PASSWORD; null: not set
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");

        const QString refused = ": unreachable: connection refused. Is a BOINC client running there, on this port, "
                                "and does it accept GUI RPCs from this computer? (T s)\n";
        QTest::newRow("push: wrong password everywhere")
            << QStringList{"push", "--host", "%0", "--host", "%1"} << "not the password" << 3
            << "%0: wrong password (T s)\n%1: wrong password (T s)\n" << "";
        QTest::newRow("push: one host where nothing listens")
            << QStringList{"push", "--host", "%N", "--host", "%1"} << QString() << 1
            << "%N" + refused + "%1: applied: The client re-read the file: 0 options applied, no problems (T s)\n"
            << "";
        QTest::newRow("pull: wrong password") << QStringList{"pull", "--host", "%0"} << "not the password" << 3 << ""
                                              << "%0: wrong password (T s)\n";
        QTest::newRow("pull: nothing listening") << QStringList{"pull", "--host", "%N"} << QString() << 3 << ""
                                                 << "%N" + refused;
        QTest::newRow("set --apply: wrong password")
            << QStringList{"set", "--file", "%F", "--apply", "--host", "%0", "options.fetch_on_update=1"}
            << "not the password" << 3 << "saved: %F\n" << "%0: wrong password (T s)\n";
        QTest::newRow("set --apply: nothing listening")
            << QStringList{"set", "--file", "%F", "--apply", "--host", "%N", "options.fetch_on_update=1"} << QString()
            << 3 << "saved: %F\n" << "%N" + refused;
    }

    void failures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, variable);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);

        QTemporaryDir dir;
        const QString pushed = dir.filePath("pushed.xml");
        QVERIFY(WriteAll(pushed, "<cc_config/>"));
        const QString edited = dir.filePath("cc_config.xml");
        const QByteArray before[] = {ReadAll(m_clients[0]->ConfigPath()), ReadAll(m_clients[1]->ConfigPath())};
        auto fill = [&](QString text) {
            return text.replace("%0", Host(0))
                .replace("%1", Host(1))
                .replace("%N", "127.0.0.1:" + QString::number(m_nobody))
                .replace("%F", edited);
        };
        for (QString& argument : arguments)
            argument = fill(argument);
        if (arguments.first() == "push")
            arguments << "--file" << pushed;
        QHash<QString, QString> environment;
        if (!variable.isNull())
            environment.insert("KESTROVA_RPC_PASSWORD", variable);

        const CliResult result = RunCli(arguments, LocalFolder(), QString(), environment);
        QCOMPARE(WithoutTimes(result.out), fill(out));
        QCOMPARE(WithoutTimes(result.err), fill(err));
        QCOMPARE(result.status, status);
        QVERIFY2(!result.out.contains("not the password") && !result.err.contains("not the password"),
                 "the password shows");
        if (!variable.isNull()) {
            QCOMPARE(ReadAll(m_clients[0]->ConfigPath()), before[0]);
            QCOMPARE(ReadAll(m_clients[1]->ConfigPath()), before[1]);
        }
    }

private:
    QString Host(int i) const { return m_clients[i]->Endpoint().ToString(); }
    QString LocalFolder() const { return m_clients[0]->Folder() + '/'; }

    quint16 FreePortBesideClients()
    {
        QSet<quint16> taken;
        for (const auto& client : m_clients)
            taken.insert(client->Endpoint().port);
        return FreePort(taken);
    }

    BoincClients m_clients;
    quint16 m_nobody = 0;
};

QTEST_GUILESS_MAIN(TestCliPeer)
#include "test_clipeer.moc"
