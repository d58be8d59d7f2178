#pragma once

// A real BOINC client for the length of a test: Debian's, in a folder of
// the test's, with no project and no password, fetching nothing at start,
// answering GUI RPCs on a free port of this machine's loopback address
// only; stopped when it goes out of scope whatever happened, and killed
// with the test process if that dies. boinccmd talks to it.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

#include <csignal>

#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrova::test {

inline const QString kBoincClient = QStringLiteral("/usr/bin/boinc");
inline const QString kBoincTool = QStringLiteral("/usr/bin/boinccmd");

// A TCP port on 127.0.0.1 that nothing listens on now; 0 when none.
inline quint16 FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    quint16 port = 0;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

class CLoopbackClient
{
public:
    CLoopbackClient(const QString& folder, quint16 port) : m_folder(folder), m_port(port) {}
    ~CLoopbackClient() { Stop(); }
    CLoopbackClient(const CLoopbackClient&) = delete;
    CLoopbackClient& operator=(const CLoopbackClient&) = delete;

    // Empty when the client answers GUI RPCs; otherwise why not.
    QString Start()
    {
        // An empty password file: no password at all.
        QFile password(m_folder + "/gui_rpc_auth.cfg");
        if (!password.open(QIODevice::WriteOnly))
            return "cannot write " + password.fileName();
        password.close();

        m_process.setProgram(kBoincClient);
        m_process.setArguments({"--dir", m_folder, "--no_info_fetch", "--skip_cpu_benchmarks", "--gui_rpc_port",
                                QString::number(m_port)});
        m_process.setWorkingDirectory(m_folder);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(LogPath());
        m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return "the client did not start: " + m_process.errorString();
        for (int waited = 0; waited < 30000; waited += 200) {
            if (m_process.state() != QProcess::Running)
                return "the client ended at start:\n" + Log();
            if (Tool({"--client_version"}))
                return {};
            QTest::qWait(200);
        }
        return "the client did not answer GUI RPCs within 30 s:\n" + Log();
    }

    bool IsRunning() const { return m_process.state() == QProcess::Running; }

    // boinccmd with the given arguments, addressed to this client.
    bool Tool(const QStringList& arguments, QString* output = nullptr) const
    {
        QProcess tool;
        tool.setWorkingDirectory(m_folder);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(kBoincTool, QStringList{"--host", QStringLiteral("127.0.0.1:%1").arg(m_port)} + arguments);
        if (!tool.waitForFinished(15000)) {
            tool.kill();
            tool.waitForFinished();
            return false;
        }
        if (output)
            *output = QString::fromUtf8(tool.readAll());
        return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

    // The client's messages, oldest first, without their number, time and
    // project; continuation lines of a message are left out.
    QStringList Messages() const
    {
        QString output;
        if (!Tool({"--get_messages", "0"}, &output))
            return {};
        static const QRegularExpression line(R"(^\d+: \S+ \S+ \([^)]*\) \[[^\]]*\] (.*)$)");
        QStringList out;
        for (const QString& text : output.split('\n')) {
            const QRegularExpressionMatch match = line.match(text);
            if (match.hasMatch())
                out << match.captured(1);
        }
        return out;
    }

    void Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        Tool({"--quit"});
        if (!m_process.waitForFinished(15000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // What the client wrote to its standard output and error, from byte
    // `from` on.
    QString Log(qint64 from = 0) const
    {
        QFile file(LogPath());
        if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
            return {};
        return QString::fromUtf8(file.readAll());
    }
    qint64 LogSize() const { return QFile(LogPath()).size(); }

private:
    QString LogPath() const { return m_folder + "/client.log"; }

    QString m_folder;
    quint16 m_port;
    QProcess m_process;
};

} // namespace kestrova::test
