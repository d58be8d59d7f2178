// A project's app_config.xml on one client over GUI RPC, for
// kestrova-cli's --project commands (appconfigcommand.cpp): with --host
// the file is read and written there; --apply, with --host or on the
// local client, reports what the client said about it.
#include "clientaccess.h"

#include "clientoptions.h"

#include "document/visibletext.h"
#include "rpc/appconfigrpc.h"

#include <QEventLoop>
#include <QJsonArray>

namespace kestrova::cli {

namespace {

// The command has nothing else to do meanwhile: it waits for the request,
// with the event loop running it.
template <typename T>
RpcResult<T> Wait(const std::function<void(CRpcClient::Callback<T>)>& start)
{
    std::optional<RpcResult<T>> result;
    QEventLoop loop;
    // The callback writes to locals of this function by reference, so it has to run before Wait
    // returns. It may run inside start() already; a quit() before exec() has no effect, which is
    // why the loop is entered only while there is no result.
    start([&](const RpcResult<T>& r) {
        result.emplace(r);
        loop.quit();
    });
    // Every request ends: the client's timeouts bound it.
    if (!result)
        loop.exec();
    return *result;
}

} // namespace

// The first endpoint is the one ProjectConnection connects to, so messages and reports name the
// client that was really asked.
QString CClientAccess::Host() const
{
    return m_endpoints.value(0).ToString();
}

// Prints the failure, hands its text to `said` if the caller wants it for a JSON report, and turns
// the error into the exit status to return.
int CClientAccess::ProjectFailure(const RpcFailure& failure, QString* said)
{
    QString text = failure.text;
    // The hint is added only when no password source is recorded for this host; a password that
    // was given and refused gets the client's failure text alone.
    if (failure.error == RpcError::Unauthorized
        && m_sources.value(Host(), Source::None) == Source::None)
        text += QStringLiteral(" No password was given; ") + PasswordHint() + u'.';
    Err() << VisibleText(text) << u'\n';
    if (said)
        *said = text;
    switch (failure.error) {
    case RpcError::HostNotFound:
    case RpcError::ConnectionRefused:
    case RpcError::ConnectTimeout:
    case RpcError::ReplyTimeout:
    case RpcError::ConnectionDropped:
    case RpcError::NetworkError:
    case RpcError::Unauthorized:
        return kExitUnreachable;
    // Other errors are not put down to the connection or the password, so they give the status for
    // problems instead.
    default:
        return kExitProblems;
    }
}

// Makes sure there is a connected and authorized client in m_projectRpc. The requests below call
// it first, so they can be made in any order and share one connection.
int CClientAccess::ProjectConnection(QString* said)
{
    // Being connected is taken to mean being authorized too; the reset after a refused password
    // keeps that true.
    if (m_projectRpc && m_projectRpc->IsConnected())
        return kExitDone;
    const RpcEndpoint endpoint = m_endpoints.value(0);
    ApplyTarget target = Target(endpoint);
    // A password that could not be had ends the attempt before anything is sent to the host.
    if (!target.passwordProblem.isEmpty()) {
        const QString text = endpoint.ToString() + QStringLiteral(": ") + target.passwordProblem;
        Err() << text << u'\n';
        if (said)
            *said = text;
        return kExitUnreachable;
    }
    // Replaces a client whose connection has dropped since an earlier request.
    m_projectRpc = std::make_unique<CRpcClient>();
    CRpcClient& rpc = *m_projectRpc;
    const RpcResult<RpcDone> connected = Wait<RpcDone>([&](auto done) { rpc.Connect(endpoint, std::move(done)); });
    if (!connected) {
        target.password.fill(QChar(0));
        return ProjectFailure(connected.Failure(), said);
    }
    const RpcResult<RpcDone> authorized =
        Wait<RpcDone>([&](auto done) { rpc.Authorize(std::move(target.password), std::move(done)); });
    target.password.fill(QChar(0));
    if (!authorized) {
        // Without this the connection would still be open, and the next call would return early as
        // if the password had been accepted.
        m_projectRpc.reset();
        return ProjectFailure(authorized.Failure(), said);
    }
    return kExitDone;
}

// Leaves `projects` untouched unless the state was both fetched and understood.
int CClientAccess::ReadProjects(std::vector<ClientProject>& projects)
{
    if (const int status = ProjectConnection(); status != kExitDone)
        return status;
    const RpcResult<QByteArray> state = Wait<QByteArray>([&](auto done) { GetClientState(*m_projectRpc, std::move(done)); });
    if (!state)
        return ProjectFailure(state.Failure());
    QString error;
    // The folders are the client's, on its machine: none here.
    std::optional<std::vector<ClientProject>> read = ReadClientState(state.Value().toStdString(), QString(), &error);
    if (!read) {
        Err() << Host() << QStringLiteral(": ") << VisibleText(error) << u'\n';
        return kExitProblems;
    }
    for (ClientProject& project : *read)
        project.folder.clear();
    projects = std::move(*read);
    return kExitDone;
}

// A client without the file is no failure: the status is kExitDone and `text` holds nothing.
int CClientAccess::ReadAppConfig(const QString& url, std::optional<QByteArray>& text)
{
    if (const int status = ProjectConnection(); status != kExitDone)
        return status;
    const RpcResult<std::optional<QByteArray>> file =
        Wait<std::optional<QByteArray>>([&](auto done) { GetAppConfig(*m_projectRpc, url, std::move(done)); });
    if (!file)
        return ProjectFailure(file.Failure());
    text = file.Value();
    return kExitDone;
}

int CClientAccess::WriteAppConfig(const QString& url, const QByteArray& text)
{
    if (const int status = ProjectConnection(); status != kExitDone)
        return status;
    const RpcResult<RpcDone> written =
        Wait<RpcDone>([&](auto done) { SetAppConfig(*m_projectRpc, url, text, std::move(done)); });
    return written ? kExitDone : ProjectFailure(written.Failure());
}

// Has the client re-read its files and reports the outcome. With json it only fills `report`,
// which the caller prints; otherwise it prints the answer itself. Re-read and found with two
// problems gives "applied" true, "applied with problems" and kExitProblems; re-read but file not
// found gives "applied" false and "not confirmed".
int CClientAccess::ApplyAppConfig(const QString& projectName, bool json, QJsonObject& report)
{
    // Sends out what the caller has printed so far, such as its "saved:" line, before the wait and
    // before anything goes to the error stream.
    Out().flush();
    // Without --host the connection opens here: a client that is not
    // running fails as one that stops answering does.
    const auto failed = [&](int status, const QString& why) {
        // The reason is on the error stream already; the report repeats it for a reader of the
        // JSON.
        if (json) {
            report.insert(QStringLiteral("applied"), false);
            report.insert(QStringLiteral("apply"),
                          QJsonObject{{QStringLiteral("host"), Host()}, {QStringLiteral("error"), why}});
        }
        return status;
    };
    QString why;
    if (const int status = ProjectConnection(&why); status != kExitDone)
        return failed(status, why);
    const RpcResult<AppConfigAnswer> answer =
        Wait<AppConfigAnswer>([&](auto done) { ReadAppConfigAnswer(*m_projectRpc, projectName, std::move(done)); });
    if (!answer) {
        const int status = ProjectFailure(answer.Failure(), &why);
        return failed(status, why);
    }
    const AppConfigAnswer& a = answer.Value();
    // A client that did not log re-reading the project's file is not
    // confirmed, as for cc_config.xml.
    const bool confirmed = a.reread && a.foundFile;
    const int status = confirmed && a.problems.isEmpty() ? kExitDone : kExitProblems;
    if (json) {
        QJsonArray problems;
        for (const RpcMessage& problem : a.problems)
            problems.append(problem.body.trimmed());
        report.insert(QStringLiteral("applied"), confirmed);
        report.insert(QStringLiteral("apply"),
                      QJsonObject{{QStringLiteral("host"), Host()},
                                  {QStringLiteral("result"), !confirmed            ? QStringLiteral("not confirmed")
                                                             : a.problems.isEmpty() ? QStringLiteral("applied")
                                                                                    : QStringLiteral("applied with problems")},
                                  {QStringLiteral("summary"), a.Text()},
                                  {QStringLiteral("problems"), problems}});
        return status;
    }
    // A confirmed answer is the command's output even when it lists problems; an unconfirmed one
    // goes to the error stream.
    QTextStream& stream = confirmed ? Out() : Err();
    stream << VisibleText(Host() + QStringLiteral(": ") + a.Text()) << u'\n';
    for (const RpcMessage& problem : a.problems) {
        // Line feeds are kept so that the further lines of a long message can be indented under
        // its first one.
        QString body = VisibleText(problem.body.trimmed(), LineFeeds::Kept);
        body.replace(u'\n', QStringLiteral("\n  "));
        stream << QStringLiteral("  ") << body << u'\n';
    }
    return status;
}

} // namespace kestrova::cli
