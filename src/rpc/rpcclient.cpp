#include "rpcclient.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QTcpSocket>

namespace kestrova {

namespace {

const QByteArray kRequestStart = "<boinc_gui_rpc_request>\n";
const QByteArray kRequestEnd = "</boinc_gui_rpc_request>\n\003";
const QByteArray kReplyStart = "<boinc_gui_rpc_reply>";
const QByteArray kReplyEnd = "</boinc_gui_rpc_reply>";
const QByteArray kSetConfigEnd = "</set_cc_config>";
constexpr char kEndMark = '\003';

QString Seconds(int ms)
{
    return QString::number(ms / 1000.0, 'g', 3) + " s";
}

QString Bytes(qsizetype n)
{
    if (n >= 1024 * 1024 && n % (1024 * 1024) == 0)
        return QString::number(n / (1024 * 1024)) + " MiB";
    return QString::number(n) + " bytes";
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The content between the reply's tags, or nothing when `reply` is not a
// GUI RPC reply. The line end after the opening tag belongs to the
// envelope; everything up to the closing tag is content.
std::optional<QByteArray> ReplyContent(const QByteArray& reply)
{
    qsizetype start = 0;
    while (start < reply.size() && IsSpace(reply[start]))
        ++start;
    if (reply.mid(start, 5) == "<?xml") {   // a header some clients put first
        const qsizetype close = reply.indexOf("?>", start);
        if (close < 0)
            return std::nullopt;
        start = close + 2;
        while (start < reply.size() && IsSpace(reply[start]))
            ++start;
    }
    if (reply.mid(start, kReplyStart.size()) != kReplyStart)
        return std::nullopt;
    start += kReplyStart.size();
    if (start < reply.size() && reply[start] == '\n')
        ++start;
    qsizetype end = reply.size();
    while (end > start && IsSpace(reply[end - 1]))
        --end;
    if (end - start < kReplyEnd.size() || reply.mid(end - kReplyEnd.size(), kReplyEnd.size()) != kReplyEnd)
        return std::nullopt;
    return reply.mid(start, end - kReplyEnd.size() - start);
}

QByteArray TrimmedStart(const QByteArray& content)
{
    qsizetype start = 0;
    while (start < content.size() && IsSpace(content[start]))
        ++start;
    return content.mid(start, 200);
}

// The text of <tag>...</tag> from `from` on, and where it ends; nothing
// when the element is missing.
std::optional<QByteArray> Element(const QByteArray& text, const char* tag, qsizetype from = 0,
                                  qsizetype* after = nullptr)
{
    const QByteArray open = QByteArray("<") + tag + '>';
    const QByteArray close = QByteArray("</") + tag + '>';
    const qsizetype start = text.indexOf(open, from);
    if (start < 0)
        return std::nullopt;
    const qsizetype end = text.indexOf(close, start + open.size());
    if (end < 0)
        return std::nullopt;
    if (after)
        *after = end + close.size();
    return text.mid(start + open.size(), end - start - open.size());
}

std::optional<int> IntElement(const QByteArray& text, const char* tag, qsizetype from = 0,
                              qsizetype* after = nullptr)
{
    const std::optional<QByteArray> value = Element(text, tag, from, after);
    if (!value)
        return std::nullopt;
    bool ok = false;
    const int n = value->trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

QString XmlUnescape(const QByteArray& text)
{
    QString out = QString::fromUtf8(text);
    out.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'");
    return out.replace("&amp;", "&");
}

// The <msg> elements of a get_messages reply, read one after the other so
// that a body holding tags of its own cannot throw the reading off.
std::optional<QList<RpcMessage>> ParseMessages(const QByteArray& content)
{
    qsizetype pos = content.indexOf("<msgs>");
    if (pos < 0) {
        if (content.contains("<msgs/>"))
            return QList<RpcMessage>();
        return std::nullopt;
    }
    QList<RpcMessage> out;
    static const QByteArray kMsg = "<msg>";
    static const QByteArray kBody = "<body>";
    static const QByteArray kCdata = "<![CDATA[";
    static const QByteArray kCdataEnd = "]]>";
    static const QByteArray kBodyEnd = "</body>";
    for (;;) {
        const qsizetype start = content.indexOf(kMsg, pos);
        if (start < 0)
            break;
        RpcMessage message;
        // Each field is looked for only up to the body, which may hold anything.
        const qsizetype body = content.indexOf(kBody, start);
        if (body < 0)
            return std::nullopt;
        const QByteArray head = content.mid(start, body - start);
        const std::optional<int> priority = IntElement(head, "pri");
        const std::optional<int> seqno = IntElement(head, "seqno");
        if (!priority || !seqno)
            return std::nullopt;
        message.priority = *priority;
        message.seqno = *seqno;
        message.project = XmlUnescape(Element(head, "project").value_or(QByteArray()));

        qsizetype cursor = body + kBody.size();
        while (cursor < content.size() && IsSpace(content[cursor]))
            ++cursor;
        QByteArray text;
        if (content.mid(cursor, kCdata.size()) == kCdata) {
            const qsizetype end = content.indexOf(kCdataEnd + kBodyEnd, cursor);
            if (end < 0)
                return std::nullopt;
            text = content.mid(cursor + kCdata.size(), end - cursor - kCdata.size());
            cursor = end + kCdataEnd.size() + kBodyEnd.size();
            // The client wraps the text in line ends of its own.
            if (text.startsWith('\n'))
                text.remove(0, 1);
            if (text.endsWith('\n'))
                text.chop(1);
            message.body = QString::fromUtf8(text);
        } else {
            const qsizetype end = content.indexOf(kBodyEnd, cursor);
            if (end < 0)
                return std::nullopt;
            message.body = XmlUnescape(content.mid(cursor, end - cursor).trimmed());
            cursor = end + kBodyEnd.size();
        }
        const qsizetype close = content.indexOf("</msg>", cursor);
        if (close < 0)
            return std::nullopt;
        const QByteArray tail = content.mid(cursor, close - cursor);
        if (const std::optional<QByteArray> time = Element(tail, "time"))
            message.time = time->trimmed().toLongLong();
        out << message;
        pos = close + 6;
    }
    return out;
}

} // namespace

QString RpcVersion::ToString() const
{
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(release);
}

CRpcClient::CRpcClient(RpcOptions options, QObject* parent)
    : QObject(parent), m_options(options)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CRpcClient::OnTimeout);
}

CRpcClient::~CRpcClient()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

bool CRpcClient::IsConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState && !m_connectDone;
}

RpcFailure CRpcClient::Failure(RpcError error, const QString& what) const
{
    return {error, m_endpoint.ToString() + ": " + what};
}

void CRpcClient::Defer(std::function<void()> call)
{
    QTimer::singleShot(0, this, std::move(call));
}

void CRpcClient::Connect(const RpcEndpoint& endpoint, Callback<RpcDone> done)
{
    Close();
    m_endpoint = endpoint;
    if (endpoint.host.isEmpty()) {
        const RpcFailure failure = Failure(RpcError::HostNotFound, "no host name given.");
        Defer([done, failure] { done(failure); });
        return;
    }
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, &CRpcClient::OnConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &CRpcClient::OnReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &CRpcClient::OnSocketError);
    m_connectDone = std::move(done);
    m_timer.start(m_options.connectTimeoutMs);
    m_socket->connectToHost(endpoint.host, endpoint.port);
}

void CRpcClient::Close()
{
    if (!m_socket && !m_connectDone && !m_inFlight && m_waiting.empty())
        return;
    FailConnection(RpcError::Cancelled, "cancelled.");
}

void CRpcClient::OnConnected()
{
    m_timer.stop();
    Callback<RpcDone> done = std::move(m_connectDone);
    m_connectDone = nullptr;
    QPointer<CRpcClient> self(this);
    if (done)
        done(RpcDone{});
    if (self)
        SendNext();
}

void CRpcClient::OnSocketError()
{
    // Whatever arrived before the error is a reply first: the client
    // answers a wrong password and closes the connection right after.
    if (m_socket->bytesAvailable() > 0) {
        QPointer<CRpcClient> self(this);
        OnReadyRead();
        if (!self || !m_socket)
            return;
    }
    const QAbstractSocket::SocketError error = m_socket->error();
    const QString op = m_inFlight ? m_inFlight->op : QString();
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        FailConnection(RpcError::HostNotFound, "the host name was not found.");
        break;
    case QAbstractSocket::ConnectionRefusedError:
        FailConnection(RpcError::ConnectionRefused,
                       "connection refused. Is a BOINC client running there, on this port, and does it "
                       "accept GUI RPCs from this computer?");
        break;
    case QAbstractSocket::RemoteHostClosedError:
        if (m_inFlight)
            FailConnection(RpcError::ConnectionDropped,
                           QStringLiteral("the client closed the connection before it answered %1.").arg(op) +
                               HintForDrop());
        else
            FailConnection(RpcError::ConnectionDropped, "the client closed the connection." + HintForDrop());
        break;
    default:
        FailConnection(m_connectDone ? RpcError::NetworkError : RpcError::ConnectionDropped,
                       m_socket->errorString() + '.');
        break;
    }
}

QString CRpcClient::HintForDrop() const
{
    // A client accepts a connection from a host it does not serve and
    // closes it at once.
    return m_endpoint.IsLoopback() ? QString()
                                   : QStringLiteral(" It may not accept GUI RPCs from this computer "
                                                    "(allow_remote_gui_rpc, remote_hosts.cfg).");
}

void CRpcClient::OnTimeout()
{
    if (m_connectDone) {
        FailConnection(RpcError::ConnectTimeout,
                       QStringLiteral("no connection within %1.").arg(Seconds(m_options.connectTimeoutMs)));
    } else if (m_inFlight) {
        FailConnection(RpcError::ReplyTimeout, QStringLiteral("no answer to %1 within %2.")
                                                   .arg(m_inFlight->op, Seconds(m_options.replyTimeoutMs)));
    }
}

void CRpcClient::FailConnection(RpcError error, const QString& what)
{
    m_timer.stop();
    const RpcFailure failure = Failure(error, what);
    Callback<RpcDone> connectDone = std::move(m_connectDone);
    m_connectDone = nullptr;
    std::deque<Request> failing;
    if (m_inFlight)
        failing.push_back(std::move(*m_inFlight));
    m_inFlight.reset();
    for (Request& request : m_waiting)
        failing.push_back(std::move(request));
    m_waiting.clear();
    m_buffer.clear();
    m_scanned = 0;
    const bool hadSocket = m_socket != nullptr;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }

    QPointer<CRpcClient> self(this);
    if (connectDone)
        connectDone(failure);
    for (Request& request : failing) {
        if (!self)
            return;
        request.done(failure);
    }
    if (self && hadSocket)
        emit disconnected();
}

void CRpcClient::Send(const QString& op, const QByteArray& body, PayloadDone done)
{
    Request request{op, kRequestStart + body + kRequestEnd, std::move(done)};
    if (request.bytes.size() >= kMaxRequestBytes) {
        const RpcFailure failure =
            Failure(RpcError::RequestRefused, QStringLiteral("the request %1 would be %2 bytes; the client drops "
                                                             "requests of %3 bytes or more.")
                                                  .arg(op)
                                                  .arg(request.bytes.size())
                                                  .arg(kMaxRequestBytes));
        Defer([done = std::move(request.done), failure] { done(failure); });
        return;
    }
    if (!m_socket) {
        const RpcFailure failure = Failure(RpcError::NotConnected, QStringLiteral("not connected (%1).").arg(op));
        Defer([done = std::move(request.done), failure] { done(failure); });
        return;
    }
    m_waiting.push_back(std::move(request));
    SendNext();
}

void CRpcClient::SendNext()
{
    if (m_inFlight || m_waiting.empty() || !IsConnected())
        return;
    m_inFlight = std::move(m_waiting.front());
    m_waiting.pop_front();
    m_buffer.clear();
    m_scanned = 0;
    m_timer.start(m_options.replyTimeoutMs);
    m_socket->write(m_inFlight->bytes);
}

void CRpcClient::OnReadyRead()
{
    if (!m_socket)
        return;
    m_buffer += m_socket->readAll();
    if (!m_inFlight) {
        if (!m_buffer.isEmpty())
            FailConnection(RpcError::MalformedReply, "the client sent data no request asked for.");
        return;
    }
    const qsizetype end = m_buffer.indexOf(kEndMark, m_scanned);
    if (end < 0 || end > m_options.maxReplyBytes) {
        m_scanned = m_buffer.size();
        if (m_buffer.size() > m_options.maxReplyBytes || end >= 0)
            FailConnection(RpcError::ReplyTooLarge, QStringLiteral("the answer to %1 is larger than %2.")
                                                        .arg(m_inFlight->op, Bytes(m_options.maxReplyBytes)));
        return;
    }
    if (end + 1 != m_buffer.size()) {
        FailConnection(RpcError::MalformedReply,
                       QStringLiteral("the client sent more than one answer to %1.").arg(m_inFlight->op));
        return;
    }
    const std::optional<QByteArray> content = ReplyContent(m_buffer.left(end));
    if (!content) {
        FailConnection(RpcError::MalformedReply,
                       QStringLiteral("the answer to %1 is not a GUI RPC reply.").arg(m_inFlight->op));
        return;
    }
    m_timer.stop();
    m_buffer.clear();
    m_scanned = 0;
    Request request = std::move(*m_inFlight);
    m_inFlight.reset();

    // Answers every request may get: refused authorisation, an unknown
    // request, an error of the client's own.
    const QByteArray head = TrimmedStart(*content);
    QPointer<CRpcClient> self(this);
    if (head.startsWith("<unauthorized/>")) {
        request.done(Failure(RpcError::Unauthorized,
                             request.op == "auth2"
                                 ? QStringLiteral("wrong password.")
                                 : QStringLiteral("the client refused %1: wrong or no password.").arg(request.op)));
    } else if (head.startsWith("<error>")) {
        const QString error = XmlUnescape(Element(*content, "error").value_or(head.mid(7))).trimmed();
        if (error.startsWith("unrecognized op"))
            request.done(Failure(RpcError::UnknownRequest,
                                 QStringLiteral("the client does not know the request %1: it is too old.")
                                     .arg(request.op)));
        else
            request.done(
                Failure(RpcError::ClientFailed, QStringLiteral("the client refused %1: %2").arg(request.op, error)));
    } else {
        request.done(*content);
    }
    if (self)
        SendNext();
}

void CRpcClient::Authorize(QString password, Callback<RpcDone> done)
{
    // Held as bytes only until the nonce comes, and overwritten however
    // the request ends.
    std::shared_ptr<QByteArray> secret(new QByteArray(password.trimmed().toUtf8()), [](QByteArray* bytes) {
        bytes->fill('\0');
        delete bytes;
    });
    password.fill(QChar(0));
    password.clear();
    Send("auth1", "<auth1/>\n", [this, secret, done](const RpcResult<QByteArray>& reply) {
        auto wipe = [&secret] { secret->fill('\0'); secret->clear(); };
        if (!reply) {
            wipe();
            done(reply.Failure());
            return;
        }
        const std::optional<QByteArray> nonce = Element(reply.Value(), "nonce");
        if (!nonce || nonce->isEmpty()) {
            wipe();
            done(Failure(RpcError::MalformedReply, "the answer to auth1 holds no nonce."));
            return;
        }
        QByteArray salted = *nonce + *secret;
        const QByteArray hash = QCryptographicHash::hash(salted, QCryptographicHash::Md5).toHex();
        salted.fill('\0');
        wipe();
        Send("auth2", "<auth2>\n<nonce_hash>" + hash + "</nonce_hash>\n</auth2>\n",
             [this, done](const RpcResult<QByteArray>& reply) {
                 if (!reply)
                     done(reply.Failure());
                 else if (reply.Value().contains("<authorized/>"))
                     done(RpcDone{});
                 else
                     done(Failure(RpcError::MalformedReply, "the answer to auth2 is neither yes nor no."));
             });
    });
}

void CRpcClient::ExchangeVersions(Callback<RpcVersion> done)
{
    const QByteArray body = QByteArrayLiteral("<exchange_versions>\n<major>") +
                            QByteArray::number(KESTROVA_VERSION_MAJOR) + "</major>\n<minor>" +
                            QByteArray::number(KESTROVA_VERSION_MINOR) + "</minor>\n<release>" +
                            QByteArray::number(KESTROVA_VERSION_PATCH) +
                            "</release>\n<name>Kestrova</name>\n</exchange_versions>\n";
    Send("exchange_versions", body, [this, done](const RpcResult<QByteArray>& reply) {
        if (!reply) {
            done(reply.Failure());
            return;
        }
        const std::optional<QByteArray> server = Element(reply.Value(), "server_version");
        const std::optional<int> major = server ? IntElement(*server, "major") : std::nullopt;
        const std::optional<int> minor = server ? IntElement(*server, "minor") : std::nullopt;
        const std::optional<int> release = server ? IntElement(*server, "release") : std::nullopt;
        if (!major || !minor || !release) {
            done(Failure(RpcError::MalformedReply, "the answer to exchange_versions holds no version."));
            return;
        }
        done(RpcVersion{*major, *minor, *release});
    });
}

void CRpcClient::GetCcConfig(Callback<std::optional<QByteArray>> done)
{
    Send("get_cc_config", "<get_cc_config/>\n", [done](const RpcResult<QByteArray>& reply) {
        if (!reply)
            done(reply.Failure());
        else if (reply.Value().isEmpty())
            done(std::optional<QByteArray>());
        else
            done(std::optional<QByteArray>(reply.Value()));
    });
}

void CRpcClient::Call(const QString& op, const QByteArray& body, Callback<QByteArray> done)
{
    Send(op, body, std::move(done));
}

QString CRpcClient::CheckConfigText(const QByteArray& text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("the file is empty; sent as it is, it would make the client delete its cc_config.xml.");
    if (text.size() > kMaxConfigBytes)
        return QStringLiteral("the file is %1 bytes; the client takes at most %2 bytes through GUI RPC.")
            .arg(text.size())
            .arg(kMaxConfigBytes);
    if (text.contains('\0') || text.contains(kEndMark))
        return QStringLiteral("the file holds a NUL or 0x03 byte, which GUI RPC cannot carry.");
    if (text.contains(kSetConfigEnd))
        return QStringLiteral("the file holds the text \"</set_cc_config>\"; the client would cut it there.");
    return {};
}

void CRpcClient::SetCcConfig(const QByteArray& text, Callback<RpcDone> done)
{
    if (const QString why = CheckConfigText(text); !why.isEmpty()) {
        const RpcFailure failure = Failure(RpcError::RequestRefused, why);
        Defer([done, failure] { done(failure); });
        return;
    }
    // Nothing between the text and the closing tag: the client counts
    // every byte up to the tag against its buffer.
    Send("set_cc_config", "<set_cc_config>" + text + kSetConfigEnd + '\n',
         [this, done](const RpcResult<QByteArray>& reply) {
             if (!reply) {
                 done(reply.Failure());
             } else if (reply.Value().contains("<success/>")) {
                 done(RpcDone{});
             } else if (const std::optional<int> status = IntElement(reply.Value(), "status")) {
                 done(Failure(RpcError::ClientFailed,
                              QStringLiteral("the client could not write its cc_config.xml (error %1).").arg(*status)));
             } else {
                 done(Failure(RpcError::MalformedReply, "the answer to set_cc_config is neither success nor error."));
             }
         });
}

void CRpcClient::ReadCcConfig(Callback<RpcDone> done)
{
    Send("read_cc_config", "<read_cc_config/>\n", [this, done](const RpcResult<QByteArray>& reply) {
        if (!reply)
            done(reply.Failure());
        else if (reply.Value().contains("<success/>"))
            done(RpcDone{});
        else
            done(Failure(RpcError::MalformedReply, "the answer to read_cc_config is not success."));
    });
}

void CRpcClient::GetMessageCount(Callback<int> done)
{
    Send("get_message_count", "<get_message_count/>\n", [this, done](const RpcResult<QByteArray>& reply) {
        if (!reply) {
            done(reply.Failure());
            return;
        }
        const std::optional<int> seqno = IntElement(reply.Value(), "seqno");
        if (!seqno)
            done(Failure(RpcError::MalformedReply, "the answer to get_message_count holds no number."));
        else
            done(*seqno);
    });
}

void CRpcClient::GetMessages(int afterSeqno, Callback<QList<RpcMessage>> done)
{
    const QByteArray body = "<get_messages>\n<seqno>" + QByteArray::number(afterSeqno) + "</seqno>\n</get_messages>\n";
    Send("get_messages", body, [this, done](const RpcResult<QByteArray>& reply) {
        if (!reply) {
            done(reply.Failure());
            return;
        }
        std::optional<QList<RpcMessage>> messages = ParseMessages(reply.Value());
        if (!messages)
            done(Failure(RpcError::MalformedReply, "the answer to get_messages is not a list of messages."));
        else
            done(std::move(*messages));
    });
}

} // namespace kestrova
