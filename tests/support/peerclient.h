#pragma once

// Real BOINC clients (Debian's 7.20) for tests on loopback: each in a
// temporary data folder of its own, on a free port above the default GUI
// RPC port (--allow_multiple_clients), with a password of the test's or
// none, fetching nothing (--no_info_fetch) and with no project; stopped
// when it goes out of scope, and killed with the test process if that dies.

#include "rpc/rpcclient.h"
#include "support/files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <optional>
#include <vector>

#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrova::test {

inline const QString kBoincClient = QStringLiteral("/usr/bin/boinc");
inline const QString kBoincTool = QStringLiteral("/usr/bin/boinccmd");

inline bool PortIsFree(quint16 port)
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

// A free port above the default GUI RPC port, none of `taken`; 0 when none was found.
inline quint16 FreePort(QSet<quint16>& taken)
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

// One BOINC client for the length of a test case.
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
        m_process.setProgram(kBoincClient);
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

    QString Log() const { return QString::fromUtf8(ReadAll(m_dir.filePath("client.log")).right(3000)); }

private:
    QString m_password;
    quint16 m_port;
    QTemporaryDir m_dir;
    QProcess m_process;
};

// Empty when every client answers GUI RPCs as itself (its data folder in
// its messages), otherwise why not. Asks them all in turn, so that they
// come up side by side.
inline QString WaitUntilAnswering(const std::vector<std::unique_ptr<CPeerClient>>& clients)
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
                        for (const RpcMessage& message : messages.Value())
                            if (message.body.startsWith("Data directory: "))
                                folder = message.body.mid(16);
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

} // namespace kestrova::test
