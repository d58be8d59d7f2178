/*
 * Runs real BOINC clients for tests, each with a temporary folder, a GUI RPC port and a password
 * of its own. StartClients picks the ports, adds the clients to the caller's list, starts them and
 * hands the list to WaitUntilAnswering, which asks each one over RPC until it names its data
 * directory. Functions that return a QString for success or failure give an empty one on success
 * and the reason otherwise. After a failure the clients stay in the caller's list, and each is
 * stopped when it is destroyed. The client's output goes to client.log in its folder, which the
 * log functions read back.
 */
#include "boincclients.h"

#include "rpc/rpcclient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>
#include <optional>

#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrova::test {

namespace {

// Tries to bind the port on the loopback address and lets it go again, so the answer holds only
// for that moment. Another process may take the port before the client does; WaitUntilAnswering
// notices when a different client answers there.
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

} // namespace

// Tries random ports from just above the default GUI RPC port up to 59999, as the upper bound is
// exclusive. The set is needed because StartClients picks all ports before it starts a client, so
// a port already given out still looks free to bind. Returns 0 after 1000 failed tries.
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

// The temporary folder is made here, with the X's replaced by random characters; whether that
// worked is checked in Start.
CBoincClient::CBoincClient(QString password, quint16 port, const QString& parent)
    : m_password(std::move(password)), m_port(port), m_dir(parent + QStringLiteral("/boinc-client-XXXXXX"))
{
}

CBoincClient::~CBoincClient()
{
    // Runs before the members are destroyed, so the client has been told to end while its folder
    // is still there.
    Stop();
}

// Success means only that the process runs; it may not answer RPCs yet, which is what
// WaitUntilAnswering is for.
QString CBoincClient::Start()
{
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    // The client reads its password from here; an empty file means none.
    QFile auth(m_dir.filePath(QStringLiteral("gui_rpc_auth.cfg")));
    if (!auth.open(QIODevice::WriteOnly) || auth.write(m_password.toUtf8() + "\n") < 0)
        return QStringLiteral("cannot write gui_rpc_auth.cfg");
    // Closing writes out what is still buffered, so the password is on disk before the client
    // looks for it.
    auth.close();
    m_process.setProgram(kBoincClient);
    m_process.setArguments({"--allow_multiple_clients", "--gui_rpc_port", QString::number(m_port), "--no_info_fetch",
                            "--skip_cpu_benchmarks", "--dir", m_dir.path()});
    m_process.setWorkingDirectory(m_dir.path());
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // With merged channels this file gets the error output too. It is emptied at each start, so
    // sizes taken before a restart no longer fit it.
    m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("client.log")));
    // Runs in the child between fork and exec. The kernel then kills the client when the thread
    // that started it ends, even if no destructor runs.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process.start();
    if (!m_process.waitForStarted(10000))
        return "the client did not start: " + m_process.errorString();
    return {};
}

// Does nothing when the client is not running, so it can be called again. It may block for 15 s:
// 10 after SIGTERM and 5 more after the kill.
void CBoincClient::Stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();   // the client exits cleanly on SIGTERM
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// Gives only the last 3000 bytes, enough for a failure message; empty if the log cannot be opened.
QString CBoincClient::Log() const
{
    QFile file(m_dir.filePath(QStringLiteral("client.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().right(3000)) : QString();
}

// Takes a byte offset: keep LogSize from before an action and pass it here to get only what was
// logged since.
QString CBoincClient::LogFrom(qint64 from) const
{
    QFile file(m_dir.filePath(QStringLiteral("client.log")));
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
        return {};
    return QString::fromUtf8(file.readAll());
}

qint64 CBoincClient::LogSize() const
{
    return QFile(m_dir.filePath(QStringLiteral("client.log"))).size();
}

// Runs in the client's folder and passes no password, as boinccmd looks for gui_rpc_auth.cfg in
// its current folder. Output is filled in even when the tool reports an error, but left untouched
// when it does not finish within 15 s.
bool CBoincClient::Tool(const QStringList& arguments, QString* output) const
{
    QProcess tool;
    tool.setWorkingDirectory(m_dir.path());
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(kBoinccmd, QStringList{"--host", QStringLiteral("127.0.0.1:%1").arg(m_port)} + arguments);
    if (!tool.waitForFinished(15000)) {
        tool.kill();
        tool.waitForFinished();
        return false;
    }
    if (output)
        *output = QString::fromUtf8(tool.readAll());
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// Gives the message texts alone. An empty list can mean no messages or that the tool failed.
QStringList CBoincClient::Messages(int after, bool problemsOnly) const
{
    QString output;
    if (!Tool({"--get_messages", QString::number(after)}, &output))
        return {};
    // Number, two words of time, priority in parentheses, project in brackets, text: "7: d t (low)
    // [proj] Hello" gives "low" and "Hello". Lines of another shape are dropped.
    static const QRegularExpression line(QStringLiteral(R"(^\d+: \S+ \S+ \(([^)]*)\) \[[^\]]*\] (.*)$)"));
    QStringList out;
    for (const QString& text : output.split(u'\n')) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch() && (!problemsOnly || match.captured(1) != u"low"))
            out << match.captured(2);
    }
    return out;
}

QString StartClients(const QStringList& passwords, BoincClients& clients)
{
    if (!QFile::exists(kBoincClient))
        return "Debian's boinc-client must be installed (the test command installs it)";
    // Ports of clients already in the list count as taken even when such a client is stopped and
    // its port would pass PortIsFree.
    QSet<quint16> ports;
    for (const auto& client : clients)
        ports.insert(client->Endpoint().port);
    // Only the new clients are started: with two in the list and three passwords, indexes 2 to 4.
    // The wait at the end covers the whole list.
    const size_t first = clients.size();
    for (const QString& password : passwords) {
        const quint16 port = FreePort(ports);
        if (!port)
            return QStringLiteral("no free port");
        clients.push_back(std::make_unique<CBoincClient>(password, port));
    }
    for (size_t i = first; i < clients.size(); ++i) {
        if (const QString why = clients[i]->Start(); !why.isEmpty())
            return why;
    }
    return WaitUntilAnswering(clients);
}

// Goes round the clients that have not answered yet until all have. The 30 s are checked between
// rounds, so a slow round can run past them. An empty list succeeds at once.
QString WaitUntilAnswering(const BoincClients& clients)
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
            // A client that has ended will not answer any more, so its log is reported now instead
            // of waiting out the time.
            if (!clients[i]->Running())
                return "a client ended at start:\n" + clients[i]->Log();
            CRpcClient probe(options);
            // Empty while the probe is under way, false to try again in the next round, true once
            // the messages have come.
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
                    if (!messages)
                        return;
                    for (const RpcMessage& message : messages.Value()) {
                        if (message.body.startsWith(QLatin1String("Data directory: ")))
                            folder = message.body.mid(16);
                    }
                });
            });
            QElapsedTimer wait;
            wait.start();
            // Longer than the 1 s and 2 s limits in options together, and the callbacks run only
            // while qWait turns the event loop.
            while (!answered && wait.elapsed() < 5000)
                QTest::qWait(10);
            if (!answered)
                return QStringLiteral("the probe of a client did not end");
            if (*answered && folder.isEmpty())
                *answered = false;   // up, but not through its start yet
            // Compared as QDir, so that a trailing slash makes no difference.
            if (*answered && QDir(folder) != QDir(clients[i]->Folder()))
                return "another client answers on port " + QString::number(clients[i]->Endpoint().port);
            ready[i] = *answered;
            all = all && ready[i];
        }
        if (all)
            return {};
        QTest::qWait(100);
    }
    return QStringLiteral("a client did not answer GUI RPCs within 30 s");
}

} // namespace kestrova::test
