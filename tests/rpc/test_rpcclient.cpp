// The GUI RPC client against stand-in servers in this process: the
// protocol's happy paths, every way a server can answer badly, and the
// operations built on it. Every case must end with its own error, never
// hang.
#include "rpc/endpoint.h"
#include "rpc/hostjob.h"
#include "rpc/multiapply.h"
#include "rpc/reread.h"
#include "rpc/rpcclient.h"
#include "standin.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kestrova;
using namespace kestrova::test;

Q_DECLARE_METATYPE(kestrova::RpcError)
Q_DECLARE_METATYPE(kestrova::RpcMessage)
Q_DECLARE_METATYPE(kestrova::HostOutcome)
Q_DECLARE_METATYPE(kestrova::test::StandInFault)

namespace {

const QByteArray kConfig = "<?xml version=\"1.0\"?>\n<!-- kept -->\n<cc_config>\n  <log_flags>\n"
                           "    <cpu_sched>1</cpu_sched>\n  </log_flags>\n  <options>\n"
                           "    <ncpus>2</ncpus>\n  </options>\n</cc_config>\n";

// Short limits, so that the cases that wait for one end quickly, yet
// ample for a stand-in in this process on a busy machine.
HostJobOptions Quick()
{
    HostJobOptions options;
    options.rpc.connectTimeoutMs = 2000;
    options.rpc.replyTimeoutMs = 1000;
    options.rpc.maxReplyBytes = 256 * 1024;
    options.rereadWaitMs = 1000;
    options.rereadPollMs = 50;
    return options;
}

RpcEndpoint Loopback(quint16 port)
{
    return {QStringLiteral("127.0.0.1"), port};
}

// A port on 127.0.0.1 on which nothing listens.
quint16 ClosedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();   // closed when `server` goes
}

// A listening socket whose accept queue is full: a further connection
// attempt gets no answer at all, as from a host behind a firewall that
// drops packets.
class CFullBacklog
{
public:
    CFullBacklog()
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(m_listener, 0) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // The queue holds one connection beyond its length; fill it.
        for (int i = 0; i < 2; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            m_fillers.push_back(fd);
        }
    }
    ~CFullBacklog()
    {
        for (const int fd : m_fillers)
            close(fd);
        close(m_listener);
    }
    CFullBacklog(const CFullBacklog&) = delete;
    CFullBacklog& operator=(const CFullBacklog&) = delete;
    quint16 Port() const { return m_port; }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    std::vector<int> m_fillers;
};

// Runs `job` to its end; the result, and whether it ended in time.
bool RunJob(CHostJob& job, int timeoutMs = 5000)
{
    QSignalSpy spy(&job, &CHostJob::finished);
    if (!job.IsRunning())
        return true;
    if (!spy.wait(timeoutMs))
        return false;
    // Exactly once.
    QTest::qWait(20);
    return spy.count() == 1;
}

// Calls one request and waits for its callback; nothing when none came.
template <typename T, typename Call>
std::optional<RpcResult<T>> Await(Call call, int timeoutMs = 5000)
{
    auto result = std::make_shared<std::optional<RpcResult<T>>>();
    call([result](const RpcResult<T>& r) { *result = r; });
    QElapsedTimer clock;
    clock.start();
    while (!result->has_value() && clock.elapsed() < timeoutMs)
        QTest::qWait(5);
    return *result;
}

bool Connected(CRpcClient& client, quint16 port)
{
    const auto done = Await<RpcDone>([&](auto cb) { client.Connect(Loopback(port), cb); });
    return done && done->Ok();
}

RpcMessage Message(int priority, const QString& body, const QString& project = {})
{
    RpcMessage message;
    message.priority = priority;
    message.body = body;
    message.project = project;
    return message;
}

QStringList Bodies(const QList<RpcMessage>& messages)
{
    QStringList out;
    for (const RpcMessage& message : messages)
        out << message.body;
    return out;
}

} // namespace

class TestRpcClient : public QObject
{
    Q_OBJECT

private slots:
    void parseEndpoint_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");   // empty: refused
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("shown");

        QTest::newRow("host") << "boinc-1" << "boinc-1" << 31416 << "boinc-1:31416";
        QTest::newRow("host and port") << " boinc-1:31420 " << "boinc-1" << 31420 << "boinc-1:31420";
        QTest::newRow("IPv4 and port") << "192.168.1.5:1" << "192.168.1.5" << 1 << "192.168.1.5:1";
        QTest::newRow("IPv6 in brackets, port") << "[::1]:31417" << "::1" << 31417 << "[::1]:31417";
        QTest::newRow("IPv6 in brackets") << "[fe80::1]" << "fe80::1" << 31416 << "[fe80::1]:31416";
        QTest::newRow("bare IPv6") << "::1" << "::1" << 31416 << "[::1]:31416";
        QTest::newRow("highest port") << "h:65535" << "h" << 65535 << "h:65535";
        QTest::newRow("empty") << "  " << "" << 0 << "";
        QTest::newRow("empty port") << "h:" << "" << 0 << "";
        QTest::newRow("port 0") << "h:0" << "" << 0 << "";
        QTest::newRow("port too high") << "h:65536" << "" << 0 << "";
        QTest::newRow("signed port") << "h:+80" << "" << 0 << "";
        QTest::newRow("port not a number") << "h:http" << "" << 0 << "";
        QTest::newRow("no host") << ":31416" << "" << 0 << "";
        QTest::newRow("unclosed bracket") << "[::1:31416" << "" << 0 << "";
        QTest::newRow("IPv4 in brackets") << "[127.0.0.1]:1" << "" << 0 << "";
        QTest::newRow("junk after bracket") << "[::1]x" << "" << 0 << "";
        QTest::newRow("space in name") << "my host" << "" << 0 << "";
        QTest::newRow("bare non-address with colons") << "a:b:c" << "" << 0 << "";
    }

    void parseEndpoint()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, shown);

        const EndpointParse parsed = ParseEndpoint(text);
        if (host.isEmpty()) {
            QVERIFY2(!parsed.endpoint, qPrintable("taken: " + (parsed.endpoint ? parsed.endpoint->ToString() : "")));
            QVERIFY2(!parsed.error.isEmpty(), "a refusal says why");
            return;
        }
        QVERIFY2(parsed.endpoint, qPrintable(parsed.error));
        QCOMPARE(parsed.endpoint->host, host);
        QCOMPARE(int(parsed.endpoint->port), port);
        QCOMPARE(parsed.endpoint->ToString(), shown);
        QCOMPARE(ParseEndpoint(shown).endpoint, parsed.endpoint);
    }

    // Every request of both operations meets each kind of bad answer.
    void faults_data()
    {
        QTest::addColumn<StandInFault>("fault");
        QTest::addColumn<QString>("faultOp");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("serverPassword");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("apply");   // else read
        QTest::addColumn<RpcError>("error");
        QTest::addColumn<HostOutcome>("outcome");

        const auto none = StandInFault::None;
        const QString pw = "s3cret-pass";
        QTest::newRow("read") << none << "" << 0 << pw << pw << false << RpcError::None << HostOutcome::Read;
        QTest::newRow("apply") << none << "" << 0 << pw << pw << true << RpcError::None << HostOutcome::Applied;
        QTest::newRow("no password on either side")
            << none << "" << 0 << "" << "" << true << RpcError::None << HostOutcome::Applied;
        QTest::newRow("wrong password")
            << none << "" << 0 << pw << "s3cret-pasS" << false << RpcError::Unauthorized << HostOutcome::WrongPassword;
        QTest::newRow("no password given")
            << none << "" << 0 << pw << "" << true << RpcError::Unauthorized << HostOutcome::WrongPassword;
        QTest::newRow("password for a client with none")
            << none << "" << 0 << "" << pw << true << RpcError::Unauthorized << HostOutcome::WrongPassword;
        QTest::newRow("garbage for the nonce") << StandInFault::Garbage << "auth1" << 0 << pw << pw << false
                                               << RpcError::MalformedReply << HostOutcome::Failed;
        QTest::newRow("garbage for the file") << StandInFault::Garbage << "get_cc_config" << 0 << pw << pw << false
                                              << RpcError::MalformedReply << HostOutcome::Failed;
        QTest::newRow("two replies at once") << StandInFault::Extra << "get_message_count" << 0 << pw << pw << true
                                             << RpcError::MalformedReply << HostOutcome::Failed;
        QTest::newRow("file cut off") << StandInFault::CutOff << "get_cc_config" << 0 << pw << pw << false
                                      << RpcError::ConnectionDropped << HostOutcome::Failed;
        QTest::newRow("messages cut off") << StandInFault::CutOff << "get_messages" << 0 << pw << pw << true
                                          << RpcError::ConnectionDropped << HostOutcome::Failed;
        QTest::newRow("closed instead of re-reading") << StandInFault::Close << "read_cc_config" << 0 << pw << pw
                                                      << true << RpcError::ConnectionDropped << HostOutcome::Failed;
        QTest::newRow("endless file") << StandInFault::Endless << "get_cc_config" << 0 << pw << pw << false
                                      << RpcError::ReplyTooLarge << HostOutcome::Failed;
        QTest::newRow("endless nonce") << StandInFault::Endless << "auth1" << 0 << pw << pw << true
                                       << RpcError::ReplyTooLarge << HostOutcome::Failed;
        QTest::newRow("messages beyond the limit") << StandInFault::Huge << "get_messages" << 0 << pw << pw << true
                                                   << RpcError::ReplyTooLarge << HostOutcome::Failed;
        QTest::newRow("no answer to set_cc_config") << StandInFault::Silent << "set_cc_config" << 0 << pw << pw
                                                    << true << RpcError::ReplyTimeout << HostOutcome::TimedOut;
        QTest::newRow("every answer too slow")
            << none << "" << 5000 << pw << pw << false << RpcError::ReplyTimeout << HostOutcome::TimedOut;
        QTest::newRow("get_cc_config unknown") << StandInFault::UnknownOp << "get_cc_config" << 0 << pw << pw
                                               << false << RpcError::UnknownRequest << HostOutcome::ClientTooOld;
        QTest::newRow("set_cc_config unknown") << StandInFault::UnknownOp << "set_cc_config" << 0 << pw << pw
                                               << true << RpcError::UnknownRequest << HostOutcome::ClientTooOld;
        QTest::newRow("exchange_versions unknown: no version, no failure")
            << StandInFault::UnknownOp << "exchange_versions" << 0 << pw << pw << false << RpcError::None
            << HostOutcome::Read;
        QTest::newRow("file not written") << StandInFault::Status << "set_cc_config" << 0 << pw << pw << true
                                          << RpcError::ClientFailed << HostOutcome::Failed;
    }

    void faults()
    {
        QFETCH(StandInFault, fault);
        QFETCH(QString, faultOp);
        QFETCH(int, delayMs);
        QFETCH(QString, serverPassword);
        QFETCH(QString, password);
        QFETCH(bool, apply);
        QFETCH(RpcError, error);
        QFETCH(HostOutcome, outcome);

        StandInConfig config;
        config.password = serverPassword;
        config.fault = fault;
        config.faultOp = faultOp;
        config.replyDelayMs = delayMs;
        config.hugeBytes = 512 * 1024;
        config.ccConfig = kConfig;
        CStandInServer server(config);
        const quint16 port = server.Listen();
        QVERIFY(port);

        CHostJob job(Quick());
        if (apply)
            job.StartApply(Loopback(port), password, kConfig);
        else
            job.StartRead(Loopback(port), password);
        QVERIFY2(RunJob(job), "the job must end, once");

        const HostResult& result = job.Result();
        QVERIFY2(result.outcome == outcome,
                 qPrintable(QString("outcome %1: %2").arg(OutcomeName(result.outcome), result.failure.text)));
        QCOMPARE(result.failure.error, error);
        if (error == RpcError::None) {
            QVERIFY(result.Succeeded());
            if (apply) {
                QCOMPARE(server.ReceivedConfig(), kConfig);
                QVERIFY2(result.summary.reread, qPrintable(result.summary.Text()));
            } else {
                QCOMPARE(result.config, std::optional<QByteArray>(kConfig));
            }
            return;
        }
        QVERIFY(!result.Succeeded());
        QVERIFY2(result.failure.text.startsWith("127.0.0.1:" + QString::number(port) + ": "),
                 qPrintable(result.failure.text));
        if (!password.isEmpty())
            QVERIFY2(!result.Text().contains(password), "the password never shows");
    }

    void unreachable_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");   // 0: nothing listens; -1: a full accept queue
        QTest::addColumn<RpcError>("error");
        QTest::addColumn<HostOutcome>("outcome");

        QTest::newRow("nothing listens") << "127.0.0.1" << 0 << RpcError::ConnectionRefused << HostOutcome::Unreachable;
        QTest::newRow("no answer to the connection")
            << "127.0.0.1" << -1 << RpcError::ConnectTimeout << HostOutcome::TimedOut;
        // Not a name a resolver is asked about: nothing leaves the machine.
        QTest::newRow("no such host") << "bad..host" << 1 << RpcError::HostNotFound << HostOutcome::Unreachable;
        QTest::newRow("no host") << "" << 1 << RpcError::HostNotFound << HostOutcome::Unreachable;
    }

    void unreachable()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(RpcError, error);
        QFETCH(HostOutcome, outcome);

        CFullBacklog backlog;
        quint16 target = quint16(port);
        if (port == 0)
            target = ClosedPort();
        if (port == -1)
            target = backlog.Port();
        QVERIFY(target);

        HostJobOptions options = Quick();
        options.rpc.connectTimeoutMs = 300;
        CHostJob job(options);
        job.StartRead({host, target}, "pw");
        QVERIFY2(RunJob(job), "the job must end, once");
        QVERIFY2(job.Result().failure.error == error, qPrintable(job.Result().failure.text));
        QCOMPARE(job.Result().outcome, outcome);
    }

    // The client's policy: the first request refused for want of
    // authorisation gets an answer, the second one ends the connection; a
    // wrong password ends it at once.
    void refusalsEndTheConnection()
    {
        StandInConfig config;
        config.password = "pw";
        CStandInServer server(config);
        const quint16 port = server.Listen();
        QVERIFY(port);

        CRpcClient client(Quick().rpc);
        QSignalSpy closed(&client, &CRpcClient::disconnected);
        QVERIFY(Connected(client, port));
        for (int i = 0; i < 2; ++i) {
            const auto config = Await<std::optional<QByteArray>>([&](auto cb) { client.GetCcConfig(cb); });
            QVERIFY(config);
            QCOMPARE(config->Failure().error, RpcError::Unauthorized);
        }
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 2000);
        QVERIFY(!client.IsConnected());
        const auto after = Await<int>([&](auto cb) { client.GetMessageCount(cb); });
        QVERIFY(after);
        QCOMPARE(after->Failure().error, RpcError::NotConnected);

        QVERIFY(Connected(client, port));
        const auto auth = Await<RpcDone>([&](auto cb) { client.Authorize("PW", cb); });
        QVERIFY(auth);
        QCOMPARE(auth->Failure().error, RpcError::Unauthorized);
        QVERIFY2(!auth->Failure().text.contains("PW"), "the password never shows");
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 2, 2000);

        // And the right password, white space around it as in the file.
        QVERIFY(Connected(client, port));
        const auto right = Await<RpcDone>([&](auto cb) { client.Authorize(" pw\n", cb); });
        QVERIFY(right);
        QVERIFY2(right->Ok(), qPrintable(right->Failure().text));
    }

    // Requests queue behind the connection and each other and are answered
    // in order; a failed connection fails all that wait.
    void requestsQueue()
    {
        CStandInServer server;
        const quint16 port = server.Listen();
        QVERIFY(port);
        CRpcClient client(Quick().rpc);
        QStringList order;
        client.Connect(Loopback(port), [&](const RpcResult<RpcDone>& r) { order << (r ? "connected" : "no connection"); });
        client.GetMessageCount([&](const RpcResult<int>& r) { order << (r ? "count" : "count failed"); });
        client.ExchangeVersions([&](const RpcResult<RpcVersion>& r) { order << (r ? r->ToString() : "no version"); });
        client.GetMessages(0, [&](const RpcResult<QList<RpcMessage>>& r) {
            order << (r ? QString::number(r->size()) + " messages" : "no messages");
        });
        QVERIFY2(order.isEmpty(), "callbacks come from the event loop, not from the call");
        QTRY_COMPARE_WITH_TIMEOUT(order, (QStringList{"connected", "count", "7.20.5", "2 messages"}), 2000);

        server.Config().fault = StandInFault::Silent;
        order.clear();
        client.GetMessageCount([&](const RpcResult<int>& r) { order << (r ? "count" : "count failed"); });
        client.GetMessages(0, [&](const RpcResult<QList<RpcMessage>>& r) { order << (r ? "messages" : "no messages"); });
        QTRY_COMPARE_WITH_TIMEOUT(order, (QStringList{"count failed", "no messages"}), 2000);
    }

    void refusedTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("sent");

        const QByteArray head = "<cc_config>\n<!-- ";
        const QByteArray tail = " -->\n</cc_config>\n";
        const QByteArray largest =
            head + QByteArray(CRpcClient::kMaxConfigBytes - head.size() - tail.size(), 'x') + tail;
        QTest::newRow("largest the client takes") << largest << true;
        QTest::newRow("one byte more") << QByteArray(largest).insert(head.size(), 'x') << false;
        QTest::newRow("empty: the client would delete its file") << QByteArray() << false;
        QTest::newRow("only white space") << QByteArray(" \n\t") << false;
        QTest::newRow("the end mark") << QByteArray("<cc_config>\x03</cc_config>") << false;
        QTest::newRow("a NUL") << QByteArray("<cc_config>\0</cc_config>", 25) << false;
        QTest::newRow("the closing tag of the request")
            << QByteArray("<cc_config><!-- </set_cc_config> --></cc_config>") << false;
    }

    void refusedTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, sent);

        CStandInServer server;
        const quint16 port = server.Listen();
        QVERIFY(port);
        CHostJob job(Quick());
        job.StartApply(Loopback(port), {}, text);
        QVERIFY2(RunJob(job), "the job must end, once");
        if (sent) {
            QVERIFY2(job.Result().Succeeded(), qPrintable(job.Result().failure.text));
            QCOMPARE(server.ReceivedConfig(), text);
        } else {
            QCOMPARE(job.Result().failure.error, RpcError::RequestRefused);
            QCOMPARE(server.Connections(), 0);
        }
    }

    // Messages are read field by field: a body may hold anything.
    void messagesKeepTheirText()
    {
        CStandInServer server;
        server.Log(2, "Tag <pri>9</pri> and </msg><msg> in the text\nover two lines", "Proj & <Co>");
        server.Log(1, "");
        const quint16 port = server.Listen();
        QVERIFY(port);
        CRpcClient client(Quick().rpc);
        QVERIFY(Connected(client, port));
        const auto messages = Await<QList<RpcMessage>>([&](auto cb) { client.GetMessages(1, cb); });
        QVERIFY(messages);
        QVERIFY2(messages->Ok(), qPrintable(messages->Failure().text));
        const QList<RpcMessage>& list = messages->Value();
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0].seqno, 2);
        QCOMPARE(list[0].body, QString("Data directory: /stand-in"));
        QCOMPARE(list[1].seqno, 3);
        QCOMPARE(list[1].priority, 2);
        QCOMPARE(list[1].body, QString("Tag <pri>9</pri> and </msg><msg> in the text\nover two lines"));
        QCOMPARE(list[1].project, QString("Proj & <Co>"));
        QCOMPARE(list[1].time, qint64(1700000000));
        QCOMPARE(list[2].body, QString());
    }

    void summary_data()
    {
        QTest::addColumn<QList<RpcMessage>>("messages");
        QTest::addColumn<bool>("reread");
        QTest::addColumn<int>("options");
        QTest::addColumn<QStringList>("problems");
        QTest::addColumn<QString>("text");

        const RpcMessage reread = Message(1, "Re-reading cc_config.xml");
        const RpcMessage defaults = Message(1, "log flags: file_xfer, sched_ops, task");
        QTest::newRow("defaults") << QList<RpcMessage>{reread, defaults} << true << 0 << QStringList()
                                  << "The client re-read the file: 0 options applied, no problems";
        QTest::newRow("options and flags")
            << QList<RpcMessage>{Message(2, "before the re-read: not counted"), reread,
                                 Message(1, "Config: use all coprocessors"), Message(1, "Config: simulate 2 CPUs"),
                                 Message(1, "log flags: file_xfer, sched_ops, task, cpu_sched, coproc_debug"),
                                 Message(1, "log flags: work_fetch_debug"),
                                 Message(1, "Using HTTP proxy 127.0.0.1:9")}
            << true << 6 << QStringList() << "The client re-read the file: 6 options applied, no problems";
        QTest::newRow("a default flag turned off")
            << QList<RpcMessage>{reread, Message(1, "log flags: file_xfer, sched_ops")} << true << 1 << QStringList()
            << "The client re-read the file: 1 option applied, no problems";
        QTest::newRow("every flag off: no flags line")
            << QList<RpcMessage>{reread} << true << 3 << QStringList()
            << "The client re-read the file: 3 options applied, no problems";
        QTest::newRow("problems first, in order")
            << QList<RpcMessage>{reread, Message(1, "Config: fetch on update"),
                                 Message(2, "Unrecognized tag in cc_config.xml: <fetch_on_updat>"),
                                 Message(2, "cc_config.xml: bad type 'x' in GPU exclusion; valid types:", "Proj"),
                                 defaults}
            << true << 1
            << QStringList{"Unrecognized tag in cc_config.xml: <fetch_on_updat>",
                           "cc_config.xml: bad type 'x' in GPU exclusion; valid types:"}
            << "The client re-read the file: 1 option applied, 2 problems";
        QTest::newRow("file missing")
            << QList<RpcMessage>{reread, Message(1, "cc_config.xml not found - using defaults"), defaults} << true
            << 0 << QStringList{"cc_config.xml not found - using defaults"}
            << "The client re-read the file: 0 options applied, 1 problem";
        // Debian's package installs a remote_hosts.cfg: the client lists its
        // hosts among the options, under a "Config: " line of their own.
        QTest::newRow("the hosts of remote_hosts.cfg are no option")
            << QList<RpcMessage>{reread, Message(1, "Config: GUI RPCs allowed from:"), Message(1, "    192.168.1.7"),
                                 Message(1, "    node9.lan"), Message(1, "Config: use all coprocessors"), defaults}
            << true << 1 << QStringList() << "The client re-read the file: 1 option applied, no problems";
        QTest::newRow("no re-read") << QList<RpcMessage>{Message(1, "Config: not after a re-read")} << false << 0
                                    << QStringList() << "The client did not report re-reading the file.";
    }

    void summary()
    {
        QFETCH(QList<RpcMessage>, messages);
        QFETCH(bool, reread);
        QFETCH(int, options);
        QFETCH(QStringList, problems);
        QFETCH(QString, text);

        const RereadSummary summary = SummariseReread(messages);
        QCOMPARE(summary.reread, reread);
        QCOMPARE(Bodies(summary.problems), problems);
        QCOMPARE(summary.optionsApplied, options);
        QCOMPARE(summary.Text(), text);
        if (reread)
            QCOMPARE(summary.others.first().body, QString("Re-reading cc_config.xml"));
    }

    // The re-read may be logged after read_cc_config is answered: the
    // apply waits for it, within its bound. A client that does not report
    // it within the bound has the file, but nothing confirms that it
    // applies it.
    void applyWaitsForTheReread_data()
    {
        QTest::addColumn<bool>("logged");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("reread");

        QTest::newRow("at once") << true << 0 << true;
        QTest::newRow("a little later") << true << 300 << true;
        QTest::newRow("after the bound") << true << 5000 << false;
        QTest::newRow("never") << false << 0 << false;
    }

    void applyWaitsForTheReread()
    {
        QFETCH(bool, logged);
        QFETCH(int, delayMs);
        QFETCH(bool, reread);

        StandInConfig config;
        config.logReread = logged;
        config.rereadLogDelayMs = delayMs;
        config.rereadMessages = {{2, "Unrecognized tag in cc_config.xml: <x>"}, {1, "Config: use all coprocessors"}};
        CStandInServer server(config);
        const quint16 port = server.Listen();
        QVERIFY(port);
        CHostJob job(Quick());
        job.StartApply(Loopback(port), {}, kConfig);
        QVERIFY2(RunJob(job), "the job must end, once");
        const HostResult& result = job.Result();
        QCOMPARE(result.summary.reread, reread);
        if (reread) {
            QCOMPARE(result.outcome, HostOutcome::AppliedWithProblems);
            QCOMPARE(Bodies(result.summary.problems), QStringList{"Unrecognized tag in cc_config.xml: <x>"});
        } else {
            QVERIFY2(result.outcome == HostOutcome::NotConfirmed, qPrintable(result.Text()));
            QVERIFY2(!result.Succeeded() && result.Delivered(), "the client has the file, unconfirmed");
            QCOMPARE(server.ReceivedConfig(), kConfig);
            QCOMPARE(result.failure.text, Loopback(port).ToString()
                                              + ": the client did not report re-reading its cc_config.xml within 1 s.");
            QCOMPARE(OutcomeName(result.outcome), QString("not confirmed"));
            QVERIFY2(result.elapsedMs >= Quick().rereadWaitMs - Quick().rereadPollMs, "waited its bound");
        }
    }

    // Watching a re-read made some other way, without a password.
    void watch()
    {
        StandInConfig config;
        config.password = "pw";
        CStandInServer server(config);
        const quint16 port = server.Listen();
        QVERIFY(port);
        CHostJob job(Quick());
        job.StartWatch(Loopback(port), [&] {
            server.Log(1, "Re-reading cc_config.xml");
            server.Log(1, "Config: use all coprocessors");
            server.Log(1, "log flags: file_xfer, sched_ops, task");
        });
        QVERIFY2(RunJob(job), "the job must end, once");
        QCOMPARE(job.Result().outcome, HostOutcome::Applied);
        QCOMPARE(job.Result().summary.optionsApplied, 1);
        QVERIFY(!server.Requests().contains("auth1"));

        CHostJob silent(Quick());
        silent.StartWatch(Loopback(port), [] {});
        QVERIFY2(RunJob(silent), "the job must end, once");
        QCOMPARE(silent.Result().outcome, HostOutcome::TimedOut);
    }

    // A re-read of the file the client has: authorised, nothing sent.
    void reread_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<HostOutcome>("outcome");
        QTest::addColumn<QStringList>("requests");
        QTest::newRow("the client's password")
            << "pw" << HostOutcome::AppliedWithProblems
            << QStringList{"auth1", "auth2", "exchange_versions", "get_message_count", "read_cc_config", "get_messages"};
        QTest::newRow("a wrong password") << "not pw" << HostOutcome::WrongPassword << QStringList{"auth1", "auth2"};
    }

    void reread()
    {
        QFETCH(QString, password);
        QFETCH(HostOutcome, outcome);
        QFETCH(QStringList, requests);

        StandInConfig config;
        config.password = "pw";
        config.ccConfig = kConfig;
        config.rereadMessages = {{2, "Unrecognized tag in cc_config.xml: <x>"},
                                 {1, "Config: use all coprocessors"},
                                 {1, "log flags: file_xfer, sched_ops, task"}};
        CStandInServer server(config);
        const quint16 port = server.Listen();
        QVERIFY(port);
        CHostJob job(Quick());
        job.StartReread(Loopback(port), password);
        QVERIFY2(RunJob(job), "the job must end, once");
        const HostResult& result = job.Result();
        QVERIFY2(result.outcome == outcome, qPrintable(result.Text()));
        QCOMPARE(server.Requests(), requests);
        QVERIFY2(server.ReceivedConfig().isNull(), "a re-read sends no file");
        if (outcome == HostOutcome::AppliedWithProblems) {
            QCOMPARE(Bodies(result.summary.problems), QStringList{"Unrecognized tag in cc_config.xml: <x>"});
            QCOMPARE(result.summary.optionsApplied, 1);
        }
    }

    void multiHost()
    {
        std::vector<std::unique_ptr<CStandInServer>> servers;
        auto serve = [&](StandInConfig config) {
            servers.push_back(std::make_unique<CStandInServer>(std::move(config)));
            return servers.back()->Listen();
        };
        StandInConfig withPassword;
        withPassword.password = "a";
        StandInConfig problems;
        problems.rereadMessages = {{2, "Unrecognized tag in cc_config.xml: <x>"}};
        StandInConfig old;
        old.fault = StandInFault::UnknownOp;
        old.faultOp = "set_cc_config";
        StandInConfig silent;
        silent.fault = StandInFault::Silent;
        silent.faultOp = "get_message_count";

        const QList<ApplyTarget> targets = {
            {Loopback(serve(withPassword)), "a", {}},
            {Loopback(serve(problems)), {}, {}},
            {Loopback(serve(withPassword)), "wrong-pass-b", {}},
            {Loopback(ClosedPort()), {}, {}},
            {Loopback(serve({})), {}, "the password file cannot be read"},
            {Loopback(serve(old)), {}, {}},
            {Loopback(serve(silent)), {}, {}},
        };
        const QList<HostOutcome> expected = {
            HostOutcome::Applied,       HostOutcome::AppliedWithProblems, HostOutcome::WrongPassword,
            HostOutcome::Unreachable,   HostOutcome::NoPassword,          HostOutcome::ClientTooOld,
            HostOutcome::TimedOut,
        };

        CMultiHostApply apply(Quick());
        apply.SetMaxConcurrent(2);
        int running = 0;
        int mostRunning = 0;
        QList<int> finishedRows;
        connect(&apply, &CMultiHostApply::hostStarted, this, [&] { mostRunning = std::max(mostRunning, ++running); });
        connect(&apply, &CMultiHostApply::hostFinished, this, [&](int index) {
            --running;
            finishedRows << index;
        });
        QSignalSpy progress(&apply, &CMultiHostApply::progress);
        QSignalSpy finished(&apply, &CMultiHostApply::finished);
        QSet<QString> stepsOfFirst;
        connect(&apply, &CMultiHostApply::hostStepChanged, this, [&](int index, const QString& step) {
            if (index == 0)
                stepsOfFirst << step;
        });
        apply.Start(targets, kConfig);
        QVERIFY2(finished.wait(10000), "the apply must end");
        QTest::qWait(20);
        QCOMPARE(finished.count(), 1);

        const QList<HostResult> rows = apply.Results();
        QCOMPARE(rows.size(), targets.size());
        for (int i = 0; i < rows.size(); ++i) {
            QVERIFY2(rows[i].outcome == expected[i],
                     qPrintable(QString("row %1: %2").arg(i).arg(rows[i].Text())));
            QCOMPARE(rows[i].endpoint, targets[i].endpoint);
        }
        QCOMPARE(rows[1].summary.problems.size(), 1);
        QVERIFY2(stepsOfFirst.contains("connecting") && stepsOfFirst.contains("sending the file"),
                 qPrintable(QStringList(stepsOfFirst.begin(), stepsOfFirst.end()).join(", ")));
        QVERIFY2(rows[4].Text().contains("the password file cannot be read"), qPrintable(rows[4].Text()));
        QCOMPARE(servers[3]->Connections(), 0);   // the host without a password
        QVERIFY2(!rows[2].Text().contains("wrong-pass-b"), "the password never shows");
        QVERIFY2(mostRunning <= 2, qPrintable(QString("%1 at once").arg(mostRunning)));
        QVERIFY2(mostRunning == 2, "two at once");
        std::sort(finishedRows.begin(), finishedRows.end());
        QCOMPARE(finishedRows, (QList<int>{0, 1, 2, 3, 4, 5, 6}));
        QCOMPARE(progress.count(), 7);
        QCOMPARE(progress.last(), (QList<QVariant>{7, 7}));
        QCOMPARE(qvariant_cast<QList<HostResult>>(finished.first().first()).size(), 7);
    }

    // Names of one client (the same port, a common address) are one host:
    // sent the file once, each row with that result and the other names.
    // %A and %B are the ports of two stand-ins.
    void sameClientOnce_data()
    {
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<QList<int>>("sets");          // set_cc_config requests A and B received
        QTest::addColumn<QList<QStringList>>("same");   // each row's sameClient

        QTest::newRow("an address and a name") << QStringList{"127.0.0.1:%A", "localhost:%A"} << QList<int>{1, 0}
                                               << QList<QStringList>{{"localhost:%A"}, {"127.0.0.1:%A"}};
        QTest::newRow("an IPv4-mapped address")
            << QStringList{"127.0.0.1:%A", "[::ffff:127.0.0.1]:%A"} << QList<int>{1, 0}
            << QList<QStringList>{{"[::ffff:127.0.0.1]:%A"}, {"127.0.0.1:%A"}};
        QTest::newRow("three names, another client between")
            << QStringList{"localhost:%A", "127.0.0.1:%B", "127.0.0.1:%A", "[::ffff:127.0.0.1]:%A"}
            << QList<int>{1, 1}
            << QList<QStringList>{{"127.0.0.1:%A", "[::ffff:127.0.0.1]:%A"},
                                  {},
                                  {"localhost:%A", "[::ffff:127.0.0.1]:%A"},
                                  {"localhost:%A", "127.0.0.1:%A"}};
        QTest::newRow("one address, two ports") << QStringList{"127.0.0.1:%A", "127.0.0.1:%B"} << QList<int>{1, 1}
                                                << QList<QStringList>{{}, {}};
    }
    void sameClientOnce()
    {
        QFETCH(QStringList, hosts);
        QFETCH(QList<int>, sets);
        QFETCH(QList<QStringList>, same);

        StandInConfig config;
        config.rereadMessages = {{1, "Config: use all coprocessors"}, {1, "log flags: file_xfer, sched_ops, task"}};
        CStandInServer a(config);
        CStandInServer b(config);
        const quint16 portA = a.Listen();
        const quint16 portB = b.Listen();
        QVERIFY(portA && portB);
        auto resolved = [&](QString text) {
            return text.replace("%A", QString::number(portA)).replace("%B", QString::number(portB));
        };
        QList<ApplyTarget> targets;
        for (const QString& host : hosts) {
            const EndpointParse parsed = ParseEndpoint(resolved(host));
            QVERIFY2(parsed.endpoint, qPrintable(parsed.error));
            targets.append({*parsed.endpoint, {}, {}});
        }

        CMultiHostApply apply(Quick());
        QSignalSpy finished(&apply, &CMultiHostApply::finished);
        QSignalSpy rowsDone(&apply, &CMultiHostApply::hostFinished);
        apply.Start(targets, kConfig);
        QVERIFY2(finished.wait(10000), "the apply must end");

        QCOMPARE(int(a.Requests().count("set_cc_config")), sets[0]);
        QCOMPARE(int(b.Requests().count("set_cc_config")), sets[1]);
        QCOMPARE(rowsDone.count(), targets.size());
        const QList<HostResult>& rows = apply.Results();
        QCOMPARE(rows.size(), targets.size());
        for (int i = 0; i < rows.size(); ++i) {
            QVERIFY2(rows[i].outcome == HostOutcome::Applied, qPrintable(rows[i].Text()));
            QCOMPARE(rows[i].endpoint, targets[i].endpoint);
            QCOMPARE(rows[i].summary.optionsApplied, 1);
            QStringList names;
            for (const RpcEndpoint& other : rows[i].sameClient)
                names << other.ToString();
            QStringList expected;
            for (const QString& name : same[i])
                expected << resolved(name);
            QCOMPARE(names, expected);
            const QString text = rows[i].Text();
            QVERIFY2(text.startsWith(targets[i].endpoint.ToString() + ": applied: "), qPrintable(text));
            if (expected.isEmpty()) {
                QVERIFY2(!text.contains("given"), qPrintable(text));
            } else {
                const QString given = expected.size() == 1 ? "given twice" : "given 3 times";
                QVERIFY2(text.contains("; " + given + ": the same client as " + expected.join(", ")
                                       + ", sent the file once ("),
                         qPrintable(text));
            }
        }
    }

    void multiHostAbort()
    {
        StandInConfig silent;
        silent.fault = StandInFault::Silent;
        std::vector<std::unique_ptr<CStandInServer>> servers;
        QList<ApplyTarget> targets;
        for (int i = 0; i < 3; ++i) {
            servers.push_back(std::make_unique<CStandInServer>(silent));
            targets.append({Loopback(servers.back()->Listen()), {}, {}});
        }
        HostJobOptions options = Quick();
        options.rpc.replyTimeoutMs = 60000;
        CMultiHostApply apply(options);
        apply.SetMaxConcurrent(2);
        QSignalSpy started(&apply, &CMultiHostApply::hostStarted);
        QSignalSpy finished(&apply, &CMultiHostApply::finished);
        apply.Start(targets, kConfig);
        QTRY_COMPARE_WITH_TIMEOUT(started.count(), 2, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(servers[0]->Requests().size() + servers[1]->Requests().size() == 2, 2000);
        apply.Abort();
        QCOMPARE(finished.count(), 1);
        QVERIFY(!apply.IsRunning());
        for (const HostResult& row : apply.Results())
            QCOMPARE(row.outcome, HostOutcome::Cancelled);
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(started.count(), 2);
    }

    void emptyTargetList()
    {
        CMultiHostApply apply;
        QSignalSpy finished(&apply, &CMultiHostApply::finished);
        apply.Start({}, kConfig);
        QCOMPARE(finished.count(), 0);
        QVERIFY(finished.wait(1000));
        QVERIFY(apply.Results().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRpcClient)
#include "test_rpcclient.moc"
