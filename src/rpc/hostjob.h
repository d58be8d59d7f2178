#pragma once

// Whole operations on one BOINC client over GUI RPC: read its
// cc_config.xml, or send it one and learn what the client made of it.

#include "reread.h"
#include "rpcclient.h"

#include <QElapsedTimer>
#include <QMetaType>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace kestrova {

enum class HostOutcome {
    Pending,               // not finished yet
    Read,                  // StartRead: the client's file is in `config`
    Applied,               // the client took the file and re-read it without problems
    AppliedWithProblems,   // ... and reported problems: `summary.problems`
    // The client has the file and was asked to re-read it, but did not
    // report re-reading it in time: nothing says it applies the file
    // (`failure.text`; error None).
    NotConfirmed,
    WrongPassword,
    NoPassword,            // CMultiHostApply: no password could be had (`failure.text`; error None)
    Unreachable,           // host not found, connection refused, no route
    ClientTooOld,          // the client does not know a request the operation needs
    TimedOut,              // no connection or no answer in time
    Failed,                // anything else; `failure.text` says what
    Cancelled,
};

// How a failed request ends the operation.
HostOutcome OutcomeOf(RpcError error);
// "applied", "applied with problems", "wrong password", "unreachable", ...
QString OutcomeName(HostOutcome outcome);

struct HostResult
{
    RpcEndpoint endpoint;
    HostOutcome outcome = HostOutcome::Pending;
    RpcFailure failure;                  // why, for the outcomes after AppliedWithProblems
    std::optional<RpcVersion> version;   // the client's version, once it told it
    // StartRead: the client's file (see CRpcClient::GetCcConfig); no value
    // when the client has none.
    std::optional<QByteArray> config;
    // StartApply, StartReread and StartWatch: what the client made of the file.
    RereadSummary summary;
    qint64 elapsedMs = 0;
    // CMultiHostApply: the other hosts of the list that are this same
    // client (their names resolve to an address of this one, on the same
    // port), in the list's order. The client was sent the file once; each
    // of their rows holds the same result.
    QList<RpcEndpoint> sameClient;

    // Read, Applied or AppliedWithProblems.
    bool Succeeded() const;
    // Applied, AppliedWithProblems or NotConfirmed: the client has the
    // file, whether or not it said what it made of it.
    bool Delivered() const;
    // "given twice: the same client as localhost:31416, sent the file
    // once"; empty when the client was given once.
    QString SameClientText() const;
    // One line for a result row: "host:port: applied with problems: The
    // client re-read the file: 3 options applied, 1 problem (0.42 s)", or
    // the failure's text: "host:port: wrong password. (0.01 s)"; with the
    // SameClientText after a semicolon before the time.
    QString Text() const;
};

struct HostJobOptions
{
    RpcOptions rpc;
    // After read_cc_config the job asks for the messages until the
    // client's "Re-reading cc_config.xml" is among them, every `rereadPollMs`
    // for at most `rereadWaitMs`. (The client logs them before it answers
    // read_cc_config; the waiting covers a client that does not.)
    int rereadWaitMs = 3000;
    int rereadPollMs = 100;
};

// One operation on one client. Start one of the operations; the job emits
// finished() exactly once, from the event loop (Abort() emits it at once),
// and may then be started again. The connection is closed when the job
// finishes. The password is kept only until the authorisation request is
// made. Delete a job from a slot of its own signal with deleteLater().
class CHostJob : public QObject
{
    Q_OBJECT

public:
    explicit CHostJob(HostJobOptions options = {}, QObject* parent = nullptr);

    // Connects, authorises, asks for the client's version and reads the
    // client's cc_config.xml into HostResult::config.
    void StartRead(const RpcEndpoint& endpoint, QString password);

    // Connects, authorises, asks for the version, counts the messages,
    // sends `text` (set_cc_config), has the client re-read it
    // (read_cc_config) and summarises the messages from the re-read on;
    // NotConfirmed when the re-read message does not come within
    // rereadWaitMs.
    // A text CRpcClient::CheckConfigText refuses fails at once (Failed)
    // without a connection.
    void StartApply(const RpcEndpoint& endpoint, QString password, QByteArray text);

    // StartApply without sending a file: for a file written into the
    // client's data folder beside it. Connects, authorises, asks for the
    // version, counts the messages, has the client re-read the file it has
    // (read_cc_config) and summarises the messages from the re-read on.
    void StartReread(const RpcEndpoint& endpoint, QString password);

    // For a client told to re-read its file some other way (boinccmd):
    // connects without authorising (a client answers messages to its own
    // machine without a password), counts the messages, calls `trigger`,
    // then summarises the messages from the re-read on. Ends TimedOut when
    // the re-read message does not come within rereadWaitMs.
    void StartWatch(const RpcEndpoint& endpoint, std::function<void()> trigger);

    // Ends the operation: finished() with Cancelled, unless it has finished.
    void Abort();

    bool IsRunning() const { return m_running; }
    const HostResult& Result() const { return m_result; }

signals:
    // What the job is doing now, for a progress line: "connecting",
    // "authorising", "sending the file", "waiting for the re-read", ...
    void stepChanged(const QString& step);
    void finished(const kestrova::HostResult& result);

private:
    void Begin(const RpcEndpoint& endpoint);
    void Step(const QString& step);
    void Finish(HostOutcome outcome, RpcFailure failure = {});
    void Fail(const RpcFailure& failure);
    void ConnectThen(std::function<void()> next);
    void AuthorizeThen(QString password, std::function<void()> next);
    void VersionThen(std::function<void()> next);
    // Counts the messages, sends `text` when there is one, asks for the
    // re-read and collects what the client made of it.
    void SendAndReread(std::optional<QByteArray> text);
    void CollectReread(int afterSeqno);
    void PollMessages(int afterSeqno);

    HostJobOptions m_options;
    CRpcClient m_client;
    QTimer m_pollTimer;
    QElapsedTimer m_clock;
    QElapsedTimer m_waited;   // since read_cc_config was answered
    HostResult m_result;
    bool m_running = false;
    bool m_watching = false;   // StartWatch
};

} // namespace kestrova

Q_DECLARE_METATYPE(kestrova::HostResult)
