#pragma once

// A client of the BOINC client's GUI RPC: one TCP connection, requests
// answered one after the other, everything asynchronous.
//
// The protocol: a request is "<boinc_gui_rpc_request>\n...</boinc_gui_rpc_request>\n"
// followed by the byte 0x03, a reply "<boinc_gui_rpc_reply>\n...</boinc_gui_rpc_reply>\n"
// followed by 0x03. The client drops a connection whose request reaches
// 100,000 bytes, answers a request it does not know with
// "<error>unrecognized op: X</error>", and after a wrong password
// (auth2) answers "<unauthorized/>" and closes the connection.
//
// Every request takes a callback that is called exactly once, later, from
// the event loop (never from inside the call that made the request), with
// either the answer or an RpcFailure. Nothing blocks and nothing spins an
// event loop of its own; timeouts and a bound on the size of a reply make
// sure that every request ends. Requests made before the previous one is
// answered wait their turn, and requests made while connecting wait for
// the connection. A failure of the connection (a timeout, a reply too
// large or not a GUI RPC reply at all, the connection closed) ends it and
// fails every waiting request with the same RpcFailure; a refusal
// (Unauthorized, UnknownRequest, ClientFailed) or an answer that lacks what
// the request asks for (MalformedReply) fails only its request. Destroying
// the client (use deleteLater() from inside a callback) drops pending
// callbacks without calling them.
//
// The password given to Authorize() is only hashed, with the nonce, into
// the MD5 sum the protocol asks for; it is never logged, never part of an
// error text, and overwritten once the hash is made.

#include "endpoint.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

class QTcpSocket;

namespace kestrova {

enum class RpcError {
    None,
    HostNotFound,        // the host name does not resolve
    ConnectionRefused,   // nothing accepts connections on that port
    ConnectTimeout,      // no connection within RpcOptions::connectTimeoutMs
    ReplyTimeout,        // no whole reply within RpcOptions::replyTimeoutMs
    Unauthorized,        // the client refused the password ("<unauthorized/>")
    UnknownRequest,      // "unrecognized op": the client is too old for the request
    ReplyTooLarge,       // a reply longer than RpcOptions::maxReplyBytes
    MalformedReply,      // not a GUI RPC reply, or not the answer the request expects
    ConnectionDropped,   // the connection closed before the reply was whole
    RequestRefused,      // refused before sending: too large, or text the protocol cannot carry
    ClientFailed,        // the client answered with an error of its own
    NotConnected,        // a request without a connection
    NetworkError,        // any other socket error
    Cancelled,           // Close() or a new Connect() while the request waited
};

struct RpcFailure
{
    RpcError error = RpcError::None;
    // One or two sentences for the user, starting with "host:port: ".
    QString text;
};

// The answer of a request or why there is none.
template <typename T>
class RpcResult
{
public:
    RpcResult(T value) : m_value(std::move(value)) {}
    RpcResult(RpcFailure failure) : m_failure(std::move(failure)) {}

    bool Ok() const { return m_value.has_value(); }
    explicit operator bool() const { return Ok(); }
    const T& Value() const { return *m_value; }
    const T* operator->() const { return &*m_value; }
    // RpcError::None on success.
    const RpcFailure& Failure() const { return m_failure; }

private:
    std::optional<T> m_value;
    RpcFailure m_failure;
};

// The value of requests that answer only "done".
struct RpcDone
{};

struct RpcOptions
{
    int connectTimeoutMs = 10000;   // name look-up and TCP connection together
    int replyTimeoutMs = 30000;     // from sending a request to its whole reply
    // Largest reply accepted. The biggest in normal use is get_messages
    // from 0: at most a few thousand messages of at most 1 KB each.
    qsizetype maxReplyBytes = 16 * 1024 * 1024;
};

// Message priorities as the client logs them.
enum MessagePriority : int {
    kMsgInfo = 1,
    kMsgUserAlert = 2,       // what the client shows as a notice: problems in the file among them
    kMsgInternalError = 3,
    kMsgSchedulerAlert = 4,
};

// One entry of the client's event log.
struct RpcMessage
{
    int seqno = 0;
    int priority = 0;      // MessagePriority
    QString project;       // empty for the client's own messages
    QString body;
    qint64 time = 0;       // seconds since 1970-01-01 UTC
};

struct RpcVersion
{
    int major = 0;
    int minor = 0;
    int release = 0;
    QString ToString() const;   // "7.20.5"
};

class CRpcClient : public QObject
{
    Q_OBJECT

public:
    template <typename T>
    using Callback = std::function<void(const RpcResult<T>&)>;

    // The client's buffer for set_cc_config holds 65,536 bytes with the
    // closing tag "</set_cc_config>" and the final NUL: a longer text
    // fails to parse on the client's side.
    static constexpr qsizetype kMaxConfigBytes = 65536 - 1 - 16;
    // A request of this many bytes or more makes the client drop the connection.
    static constexpr qsizetype kMaxRequestBytes = 100000;

    explicit CRpcClient(RpcOptions options = {}, QObject* parent = nullptr);
    ~CRpcClient() override;

    const RpcOptions& Options() const { return m_options; }
    const RpcEndpoint& Endpoint() const { return m_endpoint; }
    bool IsConnected() const;

    // Opens the connection, after closing any previous one (its pending
    // requests fail with Cancelled). `done` is called once it is open or
    // has failed (HostNotFound, ConnectionRefused, ConnectTimeout, ...).
    void Connect(const RpcEndpoint& endpoint, Callback<RpcDone> done);

    // auth1 and auth2. The password is taken with white space at both ends
    // trimmed, as the client reads it from its gui_rpc_auth.cfg; an empty
    // password authorises with a client that has none. A client with a
    // password refuses get/set/read_cc_config without this; this machine's
    // client answers messages and versions without it. Unauthorized means
    // the password is wrong; the client then closes the connection.
    void Authorize(QString password, Callback<RpcDone> done);

    // exchange_versions: the client's version.
    void ExchangeVersions(Callback<RpcVersion> done);

    // get_cc_config: the client's cc_config.xml as its bytes are, cut out
    // of the reply without parsing it, so comments and the <?xml?> line
    // stay. The client trims white space at both ends of the file and
    // adds one line end. No value (std::nullopt) when the client has no
    // file.
    void GetCcConfig(Callback<std::optional<QByteArray>> done);

    // set_cc_config: the client writes `text` verbatim as its
    // cc_config.xml (with white space at both ends trimmed and one line end
    // added); it does not re-read it. Refused with RequestRefused, without
    // sending anything: an empty text (the client would delete its file),
    // more than kMaxConfigBytes, a NUL or 0x03 byte, or the text
    // "</set_cc_config>" (the client would cut the file there).
    void SetCcConfig(const QByteArray& text, Callback<RpcDone> done);

    // read_cc_config: the client re-reads its cc_config.xml at once and
    // logs what it made of it.
    void ReadCcConfig(Callback<RpcDone> done);

    // get_message_count: the sequence number of the newest message.
    void GetMessageCount(Callback<int> done);

    // get_messages: the messages after sequence number `afterSeqno`,
    // oldest first (all of them for 0).
    void GetMessages(int afterSeqno, Callback<QList<RpcMessage>> done);

    // Any other request: `body` is what stands inside
    // <boinc_gui_rpc_request>, the answer what stands inside the reply.
    // The client's <error> answer fails with ClientFailed.
    void Call(const QString& op, const QByteArray& body, Callback<QByteArray> done);

    // Closes the connection; pending requests fail with Cancelled.
    void Close();

    // Why a request of `text` would be refused, or an empty text.
    static QString CheckConfigText(const QByteArray& text);

signals:
    // The connection closed: by the peer, after an error, or by Close().
    void disconnected();

private:
    struct Request
    {
        QString op;           // the request's name, for the texts
        QByteArray bytes;     // the whole request with its end mark
        std::function<void(const RpcResult<QByteArray>&)> done;   // the reply's content
    };
    using PayloadDone = std::function<void(const RpcResult<QByteArray>&)>;

    void Send(const QString& op, const QByteArray& body, PayloadDone done);
    void SendNext();
    void OnConnected();
    void OnReadyRead();
    void OnSocketError();
    void OnTimeout();
    // Ends the connection and fails the request in flight and every
    // waiting one with `error`.
    void FailConnection(RpcError error, const QString& what);
    void Defer(std::function<void()> call);
    RpcFailure Failure(RpcError error, const QString& what) const;
    QString HintForDrop() const;

    RpcOptions m_options;
    RpcEndpoint m_endpoint;
    QTcpSocket* m_socket = nullptr;
    QTimer m_timer;
    Callback<RpcDone> m_connectDone;   // while connecting
    std::optional<Request> m_inFlight;
    std::deque<Request> m_waiting;
    QByteArray m_buffer;
    qsizetype m_scanned = 0;   // bytes of m_buffer already searched for the end mark
};

} // namespace kestrova
