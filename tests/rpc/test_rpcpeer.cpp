// The GUI RPC client against real BOINC clients on loopback: three
// clients at once, each in its own temporary data folder on a free port
// above the default one, two with a password and one without. They fetch
// nothing (--no_info_fetch), have no project, and are stopped whatever
// happens: by the fixture, and by the kernel if this process dies.
#include "rpc/hostjob.h"
#include "rpc/multiapply.h"
#include "rpc/rpcclient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kestrova;

namespace {

const QString kClient = "/usr/bin/boinc";
const QString kTool = "/usr/bin/boinccmd";

bool PortIsFree(quint16 port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return free;
}

// A free port above the default GUI RPC port, none of `taken`.
quint16 FreePort(QSet<quint16>& taken)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const auto port = quint16(QRandomGenerator::global()->bounded(kDefaultGuiRpcPort + 1, 60000));
        if (!taken.contains(port) && PortIsFree(port)) {
            taken.insert(port);
            return port;
        }
    }
    return 0;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

HostJobOptions Options()
{
    HostJobOptions options;
    options.rpc.connectTimeoutMs = 5000;
    options.rpc.replyTimeoutMs = 10000;
    return options;
}

HostResult Run(CHostJob& job)
{
    QSignalSpy spy(&job, &CHostJob::finished);
    if (job.IsRunning())
        spy.wait(30000);
    return job.Result();
}

QStringList Bodies(const QList<RpcMessage>& messages)
{
    QStringList out;
    for (const RpcMessage& message : messages)
        out << message.body;
    return out;
}

// One BOINC client for the length of the test case.
class CPeerClient
{
public:
    CPeerClient(QString password, quint16 port) : m_password(std::move(password)), m_port(port) {}
    ~CPeerClient() { Stop(); }
    CPeerClient(const CPeerClient&) = delete;
    CPeerClient& operator=(const CPeerClient&) = delete;

    const QString& Password() const { return m_password; }
    QString Folder() const { return m_dir.path(); }
    QString ConfigPath() const { return m_dir.filePath("cc_config.xml"); }
    RpcEndpoint Endpoint() const { return {"127.0.0.1", m_port}; }

    // Starts the client without waiting for it; empty when it started.
    QString Start()
    {
        if (!m_dir.isValid())
            return "no temporary folder";
        // The client reads its password from here; an empty file means none.
        QFile auth(m_dir.filePath("gui_rpc_auth.cfg"));
        if (!auth.open(QIODevice::WriteOnly) || auth.write(m_password.toUtf8() + "\n") < 0)
            return "cannot write gui_rpc_auth.cfg";
        auth.close();
        m_process.setProgram(kClient);
        m_process.setArguments({"--allow_multiple_clients", "--gui_rpc_port", QString::number(m_port),
                                "--no_info_fetch", "--skip_cpu_benchmarks", "--dir", m_dir.path()});
        m_process.setWorkingDirectory(m_dir.path());
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(m_dir.filePath("client.log"));
        m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return "the client did not start: " + m_process.errorString();
        return {};
    }

    bool Running() const { return m_process.state() == QProcess::Running; }

    void Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();   // the client exits cleanly on SIGTERM
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QString Log() const
    {
        return QString::fromUtf8(ReadFile(m_dir.filePath("client.log")).right(3000));
    }

private:
    QString m_password;
    quint16 m_port;
    QTemporaryDir m_dir;
    QProcess m_process;
};

// Empty when every client answers GUI RPCs as itself (its data folder in
// its messages), otherwise why not. Asks them all in turn, so that they
// come up side by side.
QString WaitUntilAnswering(const std::vector<std::unique_ptr<CPeerClient>>& clients)
{
    QElapsedTimer clock;
    clock.start();
    std::vector<bool> ready(clients.size(), false);
    RpcOptions options;
    options.connectTimeoutMs = 1000;
    options.replyTimeoutMs = 2000;
    while (clock.elapsed() < 30000) {
        bool all = true;
        for (size_t i = 0; i < clients.size(); ++i) {
            if (ready[i])
                continue;
            if (!clients[i]->Running())
                return "a client ended at start:\n" + clients[i]->Log();
            CRpcClient probe(options);
            std::optional<bool> answered;
            QString folder;
            probe.Connect(clients[i]->Endpoint(), [&](const RpcResult<RpcDone>& done) {
                if (!done) {
                    answered = false;
                    return;
                }
                // Messages need no password on the client's own machine.
                probe.GetMessages(0, [&](const RpcResult<QList<RpcMessage>>& messages) {
                    answered = messages.Ok();
                    if (messages)
                        for (const QString& body : Bodies(messages.Value()))
                            if (body.startsWith("Data directory: "))
                                folder = body.mid(16);
                });
            });
            for (QElapsedTimer wait; !answered && (wait.isValid() || (wait.start(), true)) && wait.elapsed() < 5000;)
                QTest::qWait(10);
            if (!answered)
                return "the probe of a client did not end";
            if (*answered && folder.isEmpty())
                *answered = false;   // up, but not through its start yet
            if (*answered && QDir(folder) != QDir(clients[i]->Folder()))
                return "another client answers on port " + QString::number(clients[i]->Endpoint().port);
            ready[i] = *answered;
            all = all && ready[i];
        }
        if (all)
            return {};
        QTest::qWait(100);
    }
    return "a client did not answer GUI RPCs within 30 s";
}

// Options of both sections the client lists when it re-reads them, one
// element it does not know, and the marks of a hand-written file: the
// <?xml?> line and a comment, which must reach the client as they are.
const QByteArray kWithUnknownTag = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<!-- written by the GUI RPC test -->\n"
                                   "<cc_config>\n"
                                   "  <log_flags>\n"
                                   "    <checkpoint_debug>1</checkpoint_debug>\n"
                                   "  </log_flags>\n"
                                   "  <options>\n"
                                   "    <fetch_minimal_work>1</fetch_minimal_work>\n"
                                   "    <report_results_immediately>1</report_results_immediately>\n"
                                   "    <kestrova_unknown_tag>1</kestrova_unknown_tag>\n"
                                   "  </options>\n"
                                   "</cc_config>\n";

const QByteArray kClean = "<cc_config>\n"
                          "  <options>\n"
                          "    <fetch_on_update>1</fetch_on_update>\n"
                          "  </options>\n"
                          "</cc_config>\n";

} // namespace

class TestRpcPeer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(kClient) && QFile::exists(kTool),
                 "Debian's boinc-client must be installed (the test command installs it)");
        QSet<quint16> ports;
        for (const QString& password : {QString("alpha pass"), QString("beta-pass"), QString()}) {
            const quint16 port = FreePort(ports);
            QVERIFY2(port, "no free port");
            m_clients.push_back(std::make_unique<CPeerClient>(password, port));
        }
        for (const auto& client : m_clients) {
            const QString why = client->Start();
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
        const QString why = WaitUntilAnswering(m_clients);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    void cleanupTestCase()
    {
        m_clients.clear();
    }

    // Read, write, re-read and what the client made of it, on one client
    // with a password.
    void readWriteReread()
    {
        CPeerClient& client = *m_clients[0];
        // The client has no file yet.
        CHostJob read(Options());
        read.StartRead(client.Endpoint(), client.Password());
        HostResult result = Run(read);
        QVERIFY2(result.outcome == HostOutcome::Read, qPrintable(result.Text()));
        QVERIFY2(!result.config, "a client without a file has none");
        QVERIFY(result.version);
        QCOMPARE(result.version->ToString(), QString("7.20.5"));

        CHostJob apply(Options());
        apply.StartApply(client.Endpoint(), client.Password(), kWithUnknownTag);
        result = Run(apply);
        QVERIFY2(result.outcome == HostOutcome::AppliedWithProblems, qPrintable(result.Text()));
        QCOMPARE(ReadFile(client.ConfigPath()), kWithUnknownTag);
        const RereadSummary& summary = result.summary;
        QVERIFY(summary.reread);
        QCOMPARE(Bodies(summary.problems), QStringList{"Unrecognized tag in cc_config.xml: <kestrova_unknown_tag>"});
        const QStringList others = Bodies(summary.others);
        QVERIFY2(others.contains("Config: fetch minimal work") &&
                     others.contains("Config: report completed tasks immediately"),
                 qPrintable(others.join('\n')));
        QVERIFY2(summary.logFlags.contains("checkpoint_debug"), qPrintable(summary.logFlags.join(", ")));
        QCOMPARE(summary.optionsApplied, 3);
        QCOMPARE(summary.Text(), QString("The client re-read the file: 3 options applied, 1 problem"));

        // Read back as it was sent: the <?xml?> line and the comment stay.
        CHostJob readBack(Options());
        readBack.StartRead(client.Endpoint(), client.Password());
        result = Run(readBack);
        QVERIFY2(result.outcome == HostOutcome::Read, qPrintable(result.Text()));
        QCOMPARE(result.config, std::optional<QByteArray>(kWithUnknownTag));

        CHostJob clean(Options());
        clean.StartApply(client.Endpoint(), client.Password(), kClean);
        result = Run(clean);
        QVERIFY2(result.outcome == HostOutcome::Applied, qPrintable(result.Text()));
        QCOMPARE(result.summary.Text(), QString("The client re-read the file: 1 option applied, no problems"));
    }

    // The largest text the client takes is written whole.
    void largestFile()
    {
        CPeerClient& client = *m_clients[2];
        const QByteArray head = "<cc_config>\n<!-- ";
        const QByteArray tail = " -->\n</cc_config>\n";
        const QByteArray text = head + QByteArray(CRpcClient::kMaxConfigBytes - head.size() - tail.size(), 'x') + tail;
        QCOMPARE(text.size(), CRpcClient::kMaxConfigBytes);
        CHostJob apply(Options());
        apply.StartApply(client.Endpoint(), client.Password(), text);
        const HostResult result = Run(apply);
        QVERIFY2(result.outcome == HostOutcome::Applied, qPrintable(result.Text()));
        QCOMPARE(ReadFile(client.ConfigPath()), text);
    }

    // A re-read made by boinccmd, watched without a password.
    void watchAnotherRereader()
    {
        CPeerClient& client = *m_clients[1];
        QFile file(client.ConfigPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kClean);
        file.close();

        auto tool = std::make_unique<QProcess>();
        CHostJob watch(Options());
        watch.StartWatch(client.Endpoint(), [&] {
            // boinccmd finds the password in its working folder.
            tool->setWorkingDirectory(client.Folder());
            tool->start(kTool, {"--host", client.Endpoint().ToString(), "--read_cc_config"});
        });
        const HostResult result = Run(watch);
        tool->waitForFinished(10000);
        QVERIFY2(result.outcome == HostOutcome::Applied, qPrintable(result.Text()));
        QCOMPARE(result.summary.Text(), QString("The client re-read the file: 1 option applied, no problems"));
    }

    void applyToAll()
    {
        QList<ApplyTarget> targets;
        for (const auto& client : m_clients)
            targets.append({client->Endpoint(), client->Password(), {}});
        const QList<HostResult> rows = ApplyAll(targets, kWithUnknownTag);
        QCOMPARE(rows.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(rows[i].outcome == HostOutcome::AppliedWithProblems, qPrintable(rows[i].Text()));
            QCOMPARE(rows[i].summary.problems.size(), 1);
            QCOMPARE(ReadFile(m_clients[i]->ConfigPath()), kWithUnknownTag);
        }
    }

    void applyWithWrongPasswordAndNoClient()
    {
        QSet<quint16> taken;
        for (const auto& client : m_clients)
            taken.insert(client->Endpoint().port);
        const quint16 nobody = FreePort(taken);
        QVERIFY(nobody);
        const QByteArray before = ReadFile(m_clients[1]->ConfigPath());

        const QList<ApplyTarget> targets = {
            {m_clients[0]->Endpoint(), m_clients[0]->Password(), {}},
            {m_clients[1]->Endpoint(), "not-beta-pass", {}},
            {m_clients[2]->Endpoint(), m_clients[2]->Password(), {}},
            {{"127.0.0.1", nobody}, "x", {}},
        };
        const QList<HostResult> rows = ApplyAll(targets, kClean);
        QCOMPARE(rows.size(), 4);
        const QList<HostOutcome> expected = {HostOutcome::Applied, HostOutcome::WrongPassword, HostOutcome::Applied,
                                             HostOutcome::Unreachable};
        for (int i = 0; i < 4; ++i)
            QVERIFY2(rows[i].outcome == expected[i], qPrintable(QString("row %1: %2").arg(i).arg(rows[i].Text())));
        QCOMPARE(rows[1].failure.error, RpcError::Unauthorized);
        QCOMPARE(rows[3].failure.error, RpcError::ConnectionRefused);
        QVERIFY2(!rows[1].Text().contains("not-beta-pass"), "the password never shows");
        QCOMPARE(ReadFile(m_clients[0]->ConfigPath()), kClean);
        QCOMPARE(ReadFile(m_clients[1]->ConfigPath()), before);
        QCOMPARE(ReadFile(m_clients[2]->ConfigPath()), kClean);
    }

private:
    QList<HostResult> ApplyAll(const QList<ApplyTarget>& targets, const QByteArray& text)
    {
        CMultiHostApply apply(Options());
        QSignalSpy finished(&apply, &CMultiHostApply::finished);
        apply.Start(targets, text);
        finished.wait(60000);
        return apply.Results();
    }

    std::vector<std::unique_ptr<CPeerClient>> m_clients;
};

QTEST_GUILESS_MAIN(TestRpcPeer)
#include "test_rpcpeer.moc"
