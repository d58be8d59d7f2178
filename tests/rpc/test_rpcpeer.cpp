// The GUI RPC client against real BOINC clients on loopback: three
// clients at once, each in its own temporary data folder on a free port
// above the default one, two with a password and one without. They fetch
// nothing (--no_info_fetch), have no project, and are stopped whatever
// happens: by the fixture, and by the kernel if this process dies.
#include "rpc/hostjob.h"
#include "rpc/multiapply.h"
#include "rpc/rpcclient.h"
#include "support/peerclient.h"

#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Shared by every job here, single or many at once. A connect that hangs plus one missing reply
// add up to 5 + 10 = 15 seconds, which is below the 30 seconds Run waits, so such a client shows
// up as the job's own failed outcome and not as a wait that ran out.
HostJobOptions Options()
{
    HostJobOptions options;
    options.rpc.connectTimeoutMs = 5000;
    options.rpc.replyTimeoutMs = 10000;
    return options;
}

// Turns an asynchronous job into a blocking call; the job must have been started already. If the
// wait runs out, the result is returned as it stands and the caller's outcome check has to catch
// it.
HostResult Run(CHostJob& job)
{
    QSignalSpy spy(&job, &CHostJob::finished);
    // A job that has already ended would not emit finished again, and waiting for it would cost
    // the full 30 seconds.
    if (job.IsRunning())
        spy.wait(30000);
    return job.Result();
}

// Keeps the order of the messages and drops everything but the text, so a list can be compared
// with plain strings.
QStringList Bodies(const QList<RpcMessage>& messages)
{
    QStringList out;
    for (const RpcMessage& message : messages)
        out << message.body;
    return out;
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

// Holds a single option the client knows, so a re-read of it must give "1 option applied, no
// problems".
const QByteArray kClean = "<cc_config>\n"
                          "  <options>\n"
                          "    <fetch_on_update>1</fetch_on_update>\n"
                          "  </options>\n"
                          "</cc_config>\n";

} // namespace

// Qt Test runs the private slots in the order they are declared, and the clients with their files
// live through all of them. readWriteReread must stay the first user of client 0, because it
// expects that no config file exists yet.
class TestRpcPeer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(kBoincClient) && QFile::exists(kBoincTool),
                 "Debian's boinc-client must be installed (the test command installs it)");
        // All three ports are chosen before any client listens, so an earlier choice still looks
        // free to the system. The shared set is there to keep the choices apart.
        QSet<quint16> ports;
        for (const QString& password : {QString("alpha pass"), QString("beta-pass"), QString()}) {
            const quint16 port = FreePort(ports);
            QVERIFY2(port, "no free port");
            m_clients.push_back(std::make_unique<CPeerClient>(password, port));
        }
        // Every client is started before the first wait, so their start-up times overlap. An empty
        // string means success, here and in WaitUntilAnswering.
        for (const auto& client : m_clients) {
            const QString why = client->Start();
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
        const QString why = WaitUntilAnswering(m_clients);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    void cleanupTestCase()
    {
        // Destroys the clients while the application object still exists, not later together with
        // the test object.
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
        // A missing file is a successful read with an empty optional, not an error.
        QVERIFY2(!result.config, "a client without a file has none");
        QVERIFY(result.version);
        // An exact match: another installed client version fails here.
        QCOMPARE(result.version->ToString(), QString("7.20.5"));

        CHostJob apply(Options());
        apply.StartApply(client.Endpoint(), client.Password(), kWithUnknownTag);
        result = Run(apply);
        // An unknown tag does not stop the write. The file is stored byte for byte, and the
        // problem comes from the re-read that follows.
        QVERIFY2(result.outcome == HostOutcome::AppliedWithProblems, qPrintable(result.Text()));
        QCOMPARE(ReadAll(client.ConfigPath()), kWithUnknownTag);
        const RereadSummary& summary = result.summary;
        QVERIFY(summary.reread);
        // Problems are compared as a whole list, so one more would fail. The other messages are
        // only searched, since the client may log further lines.
        QCOMPARE(Bodies(summary.problems), QStringList{"Unrecognized tag in cc_config.xml: <kestrova_unknown_tag>"});
        const QStringList others = Bodies(summary.others);
        QVERIFY2(others.contains("Config: fetch minimal work") &&
                     others.contains("Config: report completed tasks immediately"),
                 qPrintable(others.join('\n')));
        QVERIFY2(summary.logFlags.contains("checkpoint_debug"), qPrintable(summary.logFlags.join(", ")));
        // The file sets four elements: checkpoint_debug and two options the client knows make 3,
        // and kestrova_unknown_tag is the 1 problem.
        QCOMPARE(summary.optionsApplied, 3);
        QCOMPARE(summary.Text(), QString("The client re-read the file: 3 options applied, 1 problem"));

        // Read back as it was sent: the <?xml?> line and the comment stay.
        CHostJob readBack(Options());
        readBack.StartRead(client.Endpoint(), client.Password());
        result = Run(readBack);
        QVERIFY2(result.outcome == HostOutcome::Read, qPrintable(result.Text()));
        // Comparing optionals makes an absent file a plain mismatch, with no need to dereference
        // first.
        QCOMPARE(result.config, std::optional<QByteArray>(kWithUnknownTag));

        // Same client again: the problem reported for the previous file must not leak into this
        // summary.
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
        // The filler sits inside a comment, so the size grows without adding options. Head is 17
        // bytes and tail 18, which leaves kMaxConfigBytes - 35 for the x's.
        const QByteArray text = head + QByteArray(CRpcClient::kMaxConfigBytes - head.size() - tail.size(), 'x') + tail;
        QCOMPARE(text.size(), CRpcClient::kMaxConfigBytes);
        CHostJob apply(Options());
        apply.StartApply(client.Endpoint(), client.Password(), text);
        const HostResult result = Run(apply);
        QVERIFY2(result.outcome == HostOutcome::Applied, qPrintable(result.Text()));
        QCOMPARE(ReadAll(client.ConfigPath()), text);
    }

    // A re-read made by boinccmd, watched without a password.
    void watchAnotherRereader()
    {
        CPeerClient& client = *m_clients[1];
        // Written straight to disk, so the RPC job under test has no part in placing the file. It
        // must be closed before boinccmd runs, or buffered bytes might not be there to read.
        QFile file(client.ConfigPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kClean);
        file.close();

        // Declared before the watch, so it is destroyed after it: the callback holds a reference
        // to this pointer.
        auto tool = std::make_unique<QProcess>();
        CHostJob watch(Options());
        // The re-read is triggered from the callback, as one started before the watch could be
        // over before anyone looks. No password is passed to the watch.
        watch.StartWatch(client.Endpoint(), [&] {
            // boinccmd finds the password in its working folder.
            tool->setWorkingDirectory(client.Folder());
            // start returns without waiting for the tool, so the event loop stays free for the
            // watch.
            tool->start(kBoincTool, {"--host", client.Endpoint().ToString(), "--read_cc_config"});
        });
        const HostResult result = Run(watch);
        // Lets the process end before its QProcess is destroyed. The verdict rests on the watch
        // alone.
        tool->waitForFinished(10000);
        QVERIFY2(result.outcome == HostOutcome::Applied, qPrintable(result.Text()));
        QCOMPARE(result.summary.Text(), QString("The client re-read the file: 1 option applied, no problems"));
    }

    void applyToAll()
    {
        QList<ApplyTarget> targets;
        for (const auto& client : m_clients)
            targets.append({client->Endpoint(), client->Password(), {}});
        // Rows come back in the order of the targets, so row i belongs to client i. Afterwards all
        // three clients hold kWithUnknownTag.
        const QList<HostResult> rows = ApplyAll(targets, kWithUnknownTag);
        QCOMPARE(rows.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(rows[i].outcome == HostOutcome::AppliedWithProblems, qPrintable(rows[i].Text()));
            QCOMPARE(rows[i].summary.problems.size(), 1);
            QCOMPARE(ReadAll(m_clients[i]->ConfigPath()), kWithUnknownTag);
        }
    }

    void applyWithWrongPasswordAndNoClient()
    {
        QSet<quint16> taken;
        for (const auto& client : m_clients)
            taken.insert(client->Endpoint().port);
        // With no listener on this loopback port the connection is refused at once, which gives
        // ConnectionRefused and not a timeout.
        const quint16 nobody = FreePort(taken);
        QVERIFY(nobody);
        // Kept to prove that a rejected password leaves the file untouched. After applyToAll it
        // differs from kClean, so a stray write would show.
        const QByteArray before = ReadAll(m_clients[1]->ConfigPath());

        // A failing row stands between two good ones, so row 2 also shows that a failure does not
        // stop the others.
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
        QCOMPARE(ReadAll(m_clients[0]->ConfigPath()), kClean);
        QCOMPARE(ReadAll(m_clients[1]->ConfigPath()), before);
        QCOMPARE(ReadAll(m_clients[2]->ConfigPath()), kClean);
    }

private:
    // Not a slot, so Qt Test does not run it as a test. The result of the wait is ignored: after
    // 60 seconds the rows are returned as they are, and the callers check their number and
    // outcomes.
    QList<HostResult> ApplyAll(const QList<ApplyTarget>& targets, const QByteArray& text)
    {
        CMultiHostApply apply(Options());
        QSignalSpy finished(&apply, &CMultiHostApply::finished);
        apply.Start(targets, text);
        finished.wait(60000);
        return apply.Results();
    }

    // Tests pick clients by index: 0 has "alpha pass", 1 has "beta-pass", 2 has no password.
    // Changing the list in initTestCase changes what they cover.
    std::vector<std::unique_ptr<CPeerClient>> m_clients;
};

// Gives the test an event loop, which the signal waits need, without requiring a display.
QTEST_GUILESS_MAIN(TestRpcPeer)
#include "test_rpcpeer.moc"
