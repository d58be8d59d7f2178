#pragma once

// A stand-in for a BOINC client's GUI RPC server on 127.0.0.1, in this
// process: it keeps a cc_config.xml and an event log, authorises as the
// client does (a wrong auth2 and a second refused request close the
// connection), and can answer one request badly on purpose.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

namespace kestrova::test {

enum class StandInFault {
    None,
    Garbage,      // bytes that are no reply, with the end mark
    CutOff,       // the first half of the reply, then the connection closes
    Endless,      // bytes without an end mark, as long as the connection lasts
    Huge,         // a whole reply of `hugeBytes` bytes
    Silent,       // no answer at all
    Close,        // the connection closes without an answer
    UnknownOp,    // "<error>unrecognized op: X</error>", as an older client
    Status,       // "<status>-108</status>", as a client that cannot write its file
    Extra,        // the reply followed by a stray byte
};

struct StandInMessage
{
    StandInMessage(int priority_, QString body_, QString project_ = {})
        : priority(priority_), body(std::move(body_)), project(std::move(project_))
    {}
    int priority = 1;
    QString body;
    QString project;
};

struct StandInConfig
{
    QString password;           // empty: no password, as an empty gui_rpc_auth.cfg
    int replyDelayMs = 0;       // every reply comes this late
    StandInFault fault = StandInFault::None;
    QString faultOp;            // the request the fault hits; empty: every request
    qsizetype hugeBytes = 0;
    QByteArray ccConfig;        // the client's file; null: none
    // What read_cc_config logs after "Re-reading cc_config.xml".
    QList<StandInMessage> rereadMessages = {{1, "log flags: file_xfer, sched_ops, task"}};
    bool logReread = true;      // false: read_cc_config logs nothing
    int rereadLogDelayMs = 0;   // the re-read is logged this long after the answer
};

class CStandInServer : public QObject
{
    Q_OBJECT

public:
    explicit CStandInServer(StandInConfig config = {}, QObject* parent = nullptr);
    ~CStandInServer() override;

    // Listens on 127.0.0.1 on a free port; 0 when that failed.
    quint16 Listen();
    quint16 Port() const;
    // Stops listening and closes the connections.
    void Shut();

    StandInConfig& Config() { return m_config; }
    // The requests' names in the order they came, over all connections.
    const QStringList& Requests() const { return m_requests; }
    int Connections() const { return m_connections; }
    // What set_cc_config received last (null: nothing).
    const QByteArray& ReceivedConfig() const { return m_received; }
    void Log(int priority, const QString& body, const QString& project = {});

private:
    struct Connection;
    void OnNewConnection();
    void OnReadyRead(Connection& connection);
    void Handle(Connection& connection, const QByteArray& request);
    void Answer(Connection& connection, const QString& op, const QByteArray& content, bool closeAfter);
    QByteArray Messages(int after) const;

    StandInConfig m_config;
    QTcpServer* m_server = nullptr;
    QList<Connection*> m_open;
    QStringList m_requests;
    QByteArray m_received;
    QList<std::pair<int, StandInMessage>> m_log;   // seqno, message
    int m_connections = 0;
    bool m_faultUsed = false;
};

} // namespace kestrova::test
