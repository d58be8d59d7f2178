/*
 * Plays the part of a BOINC client on a local TCP port, so that RPC code can be tested against
 * known replies and deliberate faults. After Listen, incoming bytes are gathered per connection
 * and cut into requests at byte 3; Handle picks the content for each request and Answer wraps,
 * spoils or delays it. Login state belongs to the single connection, while the configuration, the
 * message log, the list of requests and the used-up fault are shared by all of them.
 */
#include "standin.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace kestrova::test {

// Created for each accepted socket and owned by m_open. It is freed only in Shut, not when the
// peer disconnects, so the reference used by the readyRead handler stays valid.
struct CStandInServer::Connection
{
    // Turns null by itself once the socket is destroyed, and is therefore checked before use.
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    QByteArray nonce;
    bool authorized = false;
    bool gotAuth1 = false;
    // Lets the first refusal leave the connection open and the second one close it.
    bool sentUnauthorized = false;
    QTimer* endless = nullptr;
};

namespace {

// Returns what lies between the first opening tag and the next closing tag, or nothing if either
// is missing: "<seqno>3</seqno>" gives "3".
QByteArray Between(const QByteArray& text, const QByteArray& open, const QByteArray& close)
{
    const qsizetype start = text.indexOf(open);
    if (start < 0)
        return {};
    const qsizetype end = text.indexOf(close, start + open.size());
    return end < 0 ? QByteArray() : text.mid(start + open.size(), end - start - open.size());
}

QByteArray Trimmed(const QByteArray& text)
{
    return text.trimmed();
}

} // namespace

CStandInServer::CStandInServer(StandInConfig config, QObject* parent) : QObject(parent), m_config(std::move(config))
{
    // These two lines take sequence numbers 1 and 2, so the message count is already 2 before the
    // first request.
    Log(1, "Starting BOINC client version 7.20.5 for x86_64-pc-linux-gnu");
    Log(1, "Data directory: /stand-in");
}

CStandInServer::~CStandInServer()
{
    Shut();
}

quint16 CStandInServer::Listen()
{
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &CStandInServer::OnNewConnection);
    // Port 0 lets the system pick a free port, which the caller learns from the return value; 0
    // means that listening failed.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        return 0;
    return m_server->serverPort();
}

quint16 CStandInServer::Port() const
{
    return m_server ? m_server->serverPort() : 0;
}

void CStandInServer::Shut()
{
    if (m_server)
        m_server->close();
    for (Connection* connection : m_open) {
        if (connection->socket) {
            // Signals are cut off before the abort, so nothing calls back into this object while
            // its connections are being freed. Clearing the list at the end makes a second call
            // harmless, as when the destructor follows an explicit Shut.
            connection->socket->disconnect(this);
            connection->socket->abort();
            connection->socket->deleteLater();
        }
        delete connection->endless;
        delete connection;
    }
    m_open.clear();
}

void CStandInServer::Log(int priority, const QString& body, const QString& project)
{
    // Numbers start at 1 and rise by one, which Messages relies on to return only what is newer.
    const int seqno = m_log.isEmpty() ? 1 : m_log.last().first + 1;
    m_log.append({seqno, StandInMessage{priority, body, project}});
}

void CStandInServer::OnNewConnection()
{
    // Takes every waiting connection, since more than one may be pending. Each state object lives
    // on the heap, so the pointer held by its handler stays good while m_open grows.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        ++m_connections;
        auto* connection = new Connection;
        connection->socket = socket;
        m_open << connection;
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { OnReadyRead(*connection); });
    }
}

void CStandInServer::OnReadyRead(Connection& connection)
{
    connection.buffer += connection.socket->readAll();
    // One read may bring several requests or only part of one. From "a", byte 3, "b" the request
    // "a" is handled, and "b" waits in the buffer for its end.
    for (;;) {
        const qsizetype end = connection.buffer.indexOf('\003');
        if (end < 0)
            return;
        const QByteArray request = connection.buffer.left(end);
        connection.buffer.remove(0, end + 1);
        Handle(connection, request);
        if (!connection.socket)
            return;
    }
}

void CStandInServer::Handle(Connection& connection, const QByteArray& request)
{
    // Finds the first element inside the request. Without a match op stays empty, and the request
    // is answered as unrecognized.
    static const QRegularExpression opTag(R"(<boinc_gui_rpc_request>\s*<([A-Za-z0-9_]+))");
    const QRegularExpressionMatch match = opTag.match(QString::fromLatin1(request));
    const QString op = match.hasMatch() ? match.captured(1) : QString();
    m_requests << op;

    // Only the three cc_config requests look at this; versions and messages are answered without a
    // login. An empty password switches the check off.
    const bool needsAuth = !m_config.password.isEmpty() && !connection.authorized;
    QByteArray content;
    bool closeAfter = false;
    if (op == "auth1") {
        // Seconds with six decimals: 1700000000123 ms becomes "1700000000.123000".
        connection.nonce = QByteArray::number(QDateTime::currentMSecsSinceEpoch() / 1000.0, 'f', 6);
        connection.gotAuth1 = true;
        content = "<nonce>" + connection.nonce + "</nonce>\n";
    } else if (op == "auth2") {
        const QByteArray hash = Trimmed(Between(request, "<nonce_hash>", "</nonce_hash>"));
        // MD5 over the nonce followed by the password, in lower-case hex, so the hash sent must be
        // lower case too.
        const QByteArray expected =
            QCryptographicHash::hash(connection.nonce + m_config.password.toUtf8(), QCryptographicHash::Md5).toHex();
        // Without a preceding auth1 the nonce would be empty, so the order of the two requests is
        // enforced here.
        if (connection.gotAuth1 && hash == expected) {
            connection.authorized = true;
            content = "<authorized/>\n";
        } else {
            content = "<unauthorized/>\n";
            closeAfter = true;
        }
    } else if (needsAuth && (op == "get_cc_config" || op == "set_cc_config" || op == "read_cc_config")) {
        content = "<unauthorized/>\n";
        // Reads the flag before it is set on the next line, so the first refusal gives false and
        // the second gives true.
        closeAfter = connection.sentUnauthorized;
        connection.sentUnauthorized = true;
    } else if (op == "exchange_versions") {
        content = "<server_version>\n   <major>7</major>\n   <minor>20</minor>\n   <release>5</release>\n"
                  "</server_version>\n";
    } else if (op == "get_cc_config") {
        // A null configuration gives a reply without content, whereas an empty one still gives a
        // line break.
        if (!m_config.ccConfig.isNull())
            content = Trimmed(m_config.ccConfig) + "\n";
    } else if (op == "set_cc_config") {
        // The opening tag is 15 characters long. The text is kept unchanged in m_received, while
        // the trimmed copy is what later get_cc_config requests return.
        const qsizetype start = request.indexOf("<set_cc_config>") + 15;
        const qsizetype end = request.indexOf("</set_cc_config>");
        m_received = request.mid(start, end - start);
        m_config.ccConfig = Trimmed(m_received) + "\n";
        content = "<success/>\n";
    } else if (op == "read_cc_config") {
        content = "<success/>\n";
        if (m_config.logReread) {
            auto logReread = [this] {
                Log(1, "Re-reading cc_config.xml");
                for (const StandInMessage& message : m_config.rereadMessages)
                    Log(message.priority, message.body, message.project);
            };
            // With a delay the log lines appear only some time after the request; without one they
            // are in the log before the reply goes out.
            if (m_config.rereadLogDelayMs > 0)
                QTimer::singleShot(m_config.rereadLogDelayMs, this, logReread);
            else
                logReread();
        }
    } else if (op == "get_message_count") {
        content = "<seqno>" + QByteArray::number(m_log.isEmpty() ? 0 : m_log.last().first) + "</seqno>\n";
    } else if (op == "get_messages") {
        // A missing or unreadable number becomes 0, which returns the whole log.
        content = Messages(Trimmed(Between(request, "<seqno>", "</seqno>")).toInt());
    } else {
        content = "<error>unrecognized op: " + op.toLatin1() + "</error>\n";
    }
    Answer(connection, op, content, closeAfter);
}

QByteArray CStandInServer::Messages(int after) const
{
    QByteArray out = "<msgs>\n";
    for (const auto& [seqno, message] : m_log) {
        if (seqno <= after)
            continue;
        out += "<msg>\n <project>" + message.project.toUtf8() + "</project>\n <pri>" +
               QByteArray::number(message.priority) + "</pri>\n <seqno>" + QByteArray::number(seqno) +
               "</seqno>\n <body><![CDATA[\n" + message.body.toUtf8() + "\n]]></body>\n <time>1700000000</time>\n"
               "</msg>\n";
    }
    return out + "</msgs>\n";
}

void CStandInServer::Answer(Connection& connection, const QString& op, const QByteArray& content, bool closeAfter)
{
    QByteArray reply = "<boinc_gui_rpc_reply>\n" + content + "</boinc_gui_rpc_reply>\n\003";
    StandInFault fault = StandInFault::None;
    // The used mark is shared by all connections, so a named fault does not strike again after a
    // reconnect.
    if (!m_faultUsed && (m_config.faultOp.isEmpty() || m_config.faultOp == op)) {
        fault = m_config.fault;
        // A named request is hit once; with no name, every request.
        m_faultUsed = !m_config.faultOp.isEmpty();
    }
    switch (fault) {
    case StandInFault::None:
        break;
    case StandInFault::Garbage:
        // Still ends with byte 3, so the client gets a complete message that makes no sense, not
        // one that never ends.
        reply = "HTTP/1.0 400 Bad request\r\n\r\n";
        reply += char(0x01);
        reply += char(0xff);
        reply += " garbage <boinc_gui_rpc_reply";
        reply += '\003';
        break;
    case StandInFault::CutOff:
        // Half the reply loses the closing tag and byte 3, and then the connection closes.
        reply = reply.left(reply.size() / 2);
        closeAfter = true;
        break;
    case StandInFault::Endless: {
        connection.endless = new QTimer;
        QPointer<QTcpSocket> socket = connection.socket;
        // Adds 64 KiB on each tick while less than 1 MiB waits to be sent, so a slow reader does
        // not make memory grow without limit. No byte 3 is ever sent for this reply.
        connect(connection.endless, &QTimer::timeout, this, [socket] {
            if (socket && socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 1 << 20)
                socket->write(QByteArray(64 * 1024, 'x'));
        });
        connection.endless->start(1);
        reply = "<boinc_gui_rpc_reply>\n";
        break;
    }
    case StandInFault::Huge:
        reply = "<boinc_gui_rpc_reply>\n" + QByteArray(m_config.hugeBytes, 'x') + "\n</boinc_gui_rpc_reply>\n\003";
        break;
    case StandInFault::Silent:
        // Leaves the connection open without a word, so the client has to give up by itself; Close
        // ends it at once.
        return;
    case StandInFault::Close:
        reply.clear();
        closeAfter = true;
        break;
    case StandInFault::UnknownOp:
        reply = "<boinc_gui_rpc_reply>\n<error>unrecognized op: " + op.toLatin1() +
                "</error>\n</boinc_gui_rpc_reply>\n\003";
        break;
    case StandInFault::Status:
        reply = "<boinc_gui_rpc_reply>\n<status>-108</status>\n</boinc_gui_rpc_reply>\n\003";
        break;
    case StandInFault::Extra:
        // The extra byte comes after byte 3, past the end of the message.
        reply += 'x';
        break;
    }
    QPointer<QTcpSocket> socket = connection.socket;
    // Holds copies and not the connection, because it may run later, when the socket is already
    // gone.
    auto send = [socket, reply, closeAfter] {
        if (!socket)
            return;
        socket->write(reply);
        // Qt sends the bytes still waiting before it closes, so the reply is not lost.
        if (closeAfter)
            socket->disconnectFromHost();
    };
    if (m_config.replyDelayMs > 0)
        QTimer::singleShot(m_config.replyDelayMs, this, send);
    else
        send();
}

} // namespace kestrova::test
