#include "hostjob.h"

#include <QPointer>

namespace kestrova {

namespace {

// A password on its way to the authorisation, overwritten when the last
// holder lets it go, whether it got there or not.
std::shared_ptr<QString> HeldSecret(QString& password)
{
    std::shared_ptr<QString> held(new QString(password), [](QString* text) {
        text->fill(QChar(0));
        delete text;
    });
    password.fill(QChar(0));
    password.clear();
    return held;
}

} // namespace

HostOutcome OutcomeOf(RpcError error)
{
    switch (error) {
    case RpcError::None:
        return HostOutcome::Pending;
    case RpcError::Unauthorized:
        return HostOutcome::WrongPassword;
    case RpcError::HostNotFound:
    case RpcError::ConnectionRefused:
    case RpcError::NetworkError:
        return HostOutcome::Unreachable;
    case RpcError::UnknownRequest:
        return HostOutcome::ClientTooOld;
    case RpcError::ConnectTimeout:
    case RpcError::ReplyTimeout:
        return HostOutcome::TimedOut;
    case RpcError::Cancelled:
        return HostOutcome::Cancelled;
    case RpcError::ReplyTooLarge:
    case RpcError::MalformedReply:
    case RpcError::ConnectionDropped:
    case RpcError::RequestRefused:
    case RpcError::ClientFailed:
    case RpcError::NotConnected:
        break;
    }
    return HostOutcome::Failed;
}

QString OutcomeName(HostOutcome outcome)
{
    switch (outcome) {
    case HostOutcome::Pending:
        return QStringLiteral("pending");
    case HostOutcome::Read:
        return QStringLiteral("read");
    case HostOutcome::Applied:
        return QStringLiteral("applied");
    case HostOutcome::AppliedWithProblems:
        return QStringLiteral("applied with problems");
    case HostOutcome::NotConfirmed:
        return QStringLiteral("not confirmed");
    case HostOutcome::WrongPassword:
        return QStringLiteral("wrong password");
    case HostOutcome::NoPassword:
        return QStringLiteral("no password");
    case HostOutcome::Unreachable:
        return QStringLiteral("unreachable");
    case HostOutcome::ClientTooOld:
        return QStringLiteral("client too old");
    case HostOutcome::TimedOut:
        return QStringLiteral("timed out");
    case HostOutcome::Failed:
        return QStringLiteral("failed");
    case HostOutcome::Cancelled:
        return QStringLiteral("cancelled");
    }
    return {};
}

bool HostResult::Succeeded() const
{
    return outcome == HostOutcome::Read || outcome == HostOutcome::Applied ||
           outcome == HostOutcome::AppliedWithProblems;
}

bool HostResult::Delivered() const
{
    return outcome == HostOutcome::Applied || outcome == HostOutcome::AppliedWithProblems ||
           outcome == HostOutcome::NotConfirmed;
}

QString HostResult::SameClientText() const
{
    if (sameClient.isEmpty())
        return {};
    QStringList names;
    for (const RpcEndpoint& other : sameClient)
        names << other.ToString();
    const qsizetype given = sameClient.size() + 1;
    return (given == 2 ? QStringLiteral("given twice") : QStringLiteral("given %1 times").arg(given))
         + QStringLiteral(": the same client as ") + names.join(QStringLiteral(", "))
         + QStringLiteral(", sent the file once");
}

QString HostResult::Text() const
{
    QString time = " (" + QString::number(elapsedMs / 1000.0, 'f', 2) + " s)";
    if (const QString same = SameClientText(); !same.isEmpty())
        time = "; " + same + time;
    if (outcome == HostOutcome::Applied || outcome == HostOutcome::AppliedWithProblems)
        return endpoint.ToString() + ": " + OutcomeName(outcome) + ": " + summary.Text() + time;
    if (outcome == HostOutcome::Read)
        return endpoint.ToString() + ": " +
               (config ? QStringLiteral("read %1 bytes").arg(config->size()) : QStringLiteral("the client has no file")) +
               time;
    if (outcome == HostOutcome::Pending)
        return endpoint.ToString() + ": " + OutcomeName(outcome);
    QString text = failure.text;
    if (outcome == HostOutcome::ClientTooOld && version)
        text += QStringLiteral(" (It is version %1.)").arg(version->ToString());
    return text + time;
}

CHostJob::CHostJob(HostJobOptions options, QObject* parent)
    : QObject(parent), m_options(options), m_client(options.rpc)
{
    m_pollTimer.setSingleShot(true);
}

void CHostJob::Begin(const RpcEndpoint& endpoint)
{
    Q_ASSERT(!m_running);
    m_result = HostResult{};
    m_result.endpoint = endpoint;
    m_running = true;
    m_watching = false;
    m_clock.start();
}

void CHostJob::Step(const QString& step)
{
    emit stepChanged(step);
}

void CHostJob::Finish(HostOutcome outcome, RpcFailure failure)
{
    if (!m_running)
        return;
    m_running = false;
    m_pollTimer.stop();
    m_pollTimer.disconnect(this);
    m_client.Close();
    m_result.outcome = outcome;
    m_result.failure = std::move(failure);
    m_result.elapsedMs = m_clock.elapsed();
    emit finished(m_result);
}

void CHostJob::Fail(const RpcFailure& failure)
{
    Finish(OutcomeOf(failure.error), failure);
}

void CHostJob::Abort()
{
    Finish(HostOutcome::Cancelled, {RpcError::Cancelled, m_result.endpoint.ToString() + ": cancelled."});
}

void CHostJob::ConnectThen(std::function<void()> next)
{
    Step(QStringLiteral("connecting"));
    m_client.Connect(m_result.endpoint, [this, next](const RpcResult<RpcDone>& done) {
        if (!done)
            return Fail(done.Failure());
        next();
    });
}

void CHostJob::AuthorizeThen(QString password, std::function<void()> next)
{
    Step(QStringLiteral("authorising"));
    m_client.Authorize(std::move(password), [this, next](const RpcResult<RpcDone>& done) {
        if (!done)
            return Fail(done.Failure());
        next();
    });
}

void CHostJob::VersionThen(std::function<void()> next)
{
    m_client.ExchangeVersions([this, next](const RpcResult<RpcVersion>& version) {
        if (version)
            m_result.version = version.Value();
        else if (version.Failure().error != RpcError::UnknownRequest)
            return Fail(version.Failure());
        next();
    });
}

void CHostJob::StartRead(const RpcEndpoint& endpoint, QString password)
{
    Begin(endpoint);
    // Only the first callback holds the password: it goes along the chain
    // no further than the authorisation.
    auto secret = HeldSecret(password);
    ConnectThen([this, secret] {
        AuthorizeThen(*secret, [this] {
            VersionThen([this] {
                Step(QStringLiteral("reading the file"));
                m_client.GetCcConfig([this](const RpcResult<std::optional<QByteArray>>& config) {
                    if (!config)
                        return Fail(config.Failure());
                    m_result.config = config.Value();
                    Finish(HostOutcome::Read);
                });
            });
        });
    });
}

void CHostJob::StartApply(const RpcEndpoint& endpoint, QString password, QByteArray text)
{
    Begin(endpoint);
    if (const QString why = CRpcClient::CheckConfigText(text); !why.isEmpty()) {
        password.fill(QChar(0));
        const RpcFailure failure{RpcError::RequestRefused, endpoint.ToString() + ": " + why};
        QTimer::singleShot(0, this, [this, failure] { Fail(failure); });
        return;
    }
    auto secret = HeldSecret(password);
    ConnectThen([this, secret, text] {
        AuthorizeThen(*secret, [this, text] { VersionThen([this, text] { SendAndReread(text); }); });
    });
}

void CHostJob::StartReread(const RpcEndpoint& endpoint, QString password)
{
    Begin(endpoint);
    auto secret = HeldSecret(password);
    ConnectThen([this, secret] {
        AuthorizeThen(*secret, [this] { VersionThen([this] { SendAndReread(std::nullopt); }); });
    });
}

void CHostJob::SendAndReread(std::optional<QByteArray> text)
{
    m_client.GetMessageCount([this, text](const RpcResult<int>& count) {
        if (!count)
            return Fail(count.Failure());
        const int seqno = count.Value();
        auto reread = [this, seqno] {
            Step(QStringLiteral("asking the client to re-read it"));
            m_client.ReadCcConfig([this, seqno](const RpcResult<RpcDone>& read) {
                if (!read)
                    return Fail(read.Failure());
                CollectReread(seqno);
            });
        };
        if (!text)
            return reread();
        Step(QStringLiteral("sending the file"));
        m_client.SetCcConfig(*text, [this, reread](const RpcResult<RpcDone>& set) {
            if (!set)
                return Fail(set.Failure());
            reread();
        });
    });
}

void CHostJob::StartWatch(const RpcEndpoint& endpoint, std::function<void()> trigger)
{
    Begin(endpoint);
    m_watching = true;
    ConnectThen([this, trigger] {
        VersionThen([this, trigger] {
            m_client.GetMessageCount([this, trigger](const RpcResult<int>& count) {
                if (!count)
                    return Fail(count.Failure());
                QPointer<CHostJob> self(this);
                if (trigger)
                    trigger();
                if (self && m_running)
                    CollectReread(count.Value());
            });
        });
    });
}

void CHostJob::CollectReread(int afterSeqno)
{
    Step(QStringLiteral("reading the client's messages"));
    m_waited.start();
    m_pollTimer.disconnect(this);
    connect(&m_pollTimer, &QTimer::timeout, this, [this, afterSeqno] { PollMessages(afterSeqno); });
    PollMessages(afterSeqno);
}

void CHostJob::PollMessages(int afterSeqno)
{
    m_client.GetMessages(afterSeqno, [this](const RpcResult<QList<RpcMessage>>& messages) {
        if (!messages)
            return Fail(messages.Failure());
        const bool seen = HasRereadMessage(messages.Value());
        if (!seen && m_waited.elapsed() + m_options.rereadPollMs <= m_options.rereadWaitMs) {
            m_pollTimer.start(m_options.rereadPollMs);
            return;
        }
        m_result.summary = SummariseReread(messages.Value());
        if (!seen) {
            const QString text =
                m_result.endpoint.ToString() +
                QStringLiteral(": the client did not report re-reading its cc_config.xml within %1 s.")
                    .arg(m_options.rereadWaitMs / 1000.0, 0, 'g', 3);
            // Watching, nothing says the client took the file; otherwise it
            // has it, and only what it made of it is not known.
            if (m_watching)
                return Fail({RpcError::ReplyTimeout, text});
            return Finish(HostOutcome::NotConfirmed, {RpcError::None, text});
        }
        Finish(m_result.summary.problems.isEmpty() ? HostOutcome::Applied : HostOutcome::AppliedWithProblems);
    });
}

} // namespace kestrova
