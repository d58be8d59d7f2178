#pragma once

// Real BOINC clients for the tests, on loopback: each in its own temporary
// data folder on a free port above the default one, with a password of
// its own or none. They fetch nothing (--no_info_fetch), have no project,
// and are stopped whatever happens: by their owner, and by the kernel if
// the test process dies. Linux only.

#include "rpc/endpoint.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace kestrova::test {

inline const QString kBoincClient = QStringLiteral("/usr/bin/boinc");
inline const QString kBoinccmd = QStringLiteral("/usr/bin/boinccmd");

// A port on 127.0.0.1 above the default GUI RPC port that nothing uses,
// none of `taken`, which it joins; 0 when none was found.
quint16 FreePort(QSet<quint16>& taken);

// One BOINC client.
class CBoincClient
{
public:
    // The data folder is a new temporary folder in `parent`.
    CBoincClient(QString password, quint16 port, const QString& parent = QDir::tempPath());
    ~CBoincClient();
    CBoincClient(const CBoincClient&) = delete;
    CBoincClient& operator=(const CBoincClient&) = delete;

    const QString& Password() const { return m_password; }
    QString Folder() const { return m_dir.path(); }
    QString ConfigPath() const { return m_dir.filePath(QStringLiteral("cc_config.xml")); }
    RpcEndpoint Endpoint() const { return {QStringLiteral("127.0.0.1"), m_port}; }

    // Writes gui_rpc_auth.cfg and starts the client without waiting for
    // it; empty when it started, otherwise why not.
    QString Start();
    bool Running() const { return m_process.state() == QProcess::Running; }
    void Stop();
    // The end of what the client wrote to its standard output and error.
    QString Log() const;
    // All it wrote from byte `from` on, and how much it has written.
    QString LogFrom(qint64 from) const;
    qint64 LogSize() const;

    // boinccmd with `arguments`, addressed to this client from its data
    // folder (where it finds the password); true when it ran and succeeded.
    bool Tool(const QStringList& arguments, QString* output = nullptr) const;
    // The client's messages after message number `after`, oldest first,
    // without their number, time and project; continuation lines of a
    // message are left out. With `problemsOnly`, only those of a priority
    // above "low" (notices about the configuration, errors).
    QStringList Messages(int after = 0, bool problemsOnly = false) const;

private:
    QString m_password;
    quint16 m_port;
    QTemporaryDir m_dir;
    QProcess m_process;
};

using BoincClients = std::vector<std::unique_ptr<CBoincClient>>;

// Starts one client per password, each on a free port, and waits until
// every one answers GUI RPCs as itself (its data folder in its messages).
// Empty when they all do, otherwise why not; the clients started stay in
// `clients` either way, to be stopped by their destructors.
QString StartClients(const QStringList& passwords, BoincClients& clients);

// Empty when every client answers as itself, otherwise why not. Asks them
// all in turn, so that they come up side by side.
QString WaitUntilAnswering(const BoincClients& clients);

} // namespace kestrova::test
