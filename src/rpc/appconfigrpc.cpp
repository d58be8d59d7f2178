#include "appconfigrpc.h"

#include "reread.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace kestrova {

namespace {

QByteArray Escaped(const QString& text)
{
    return text.toUtf8()
        .replace('&', "&amp;")
        .replace('<', "&lt;")
        .replace('>', "&gt;")
        .replace('"', "&quot;")
        .replace('\'', "&apos;");
}

RpcFailure Refused(CRpcClient& client, const QString& why)
{
    return {RpcError::RequestRefused, client.Endpoint().ToString() + QStringLiteral(": ") + why};
}

} // namespace

void GetAppConfig(CRpcClient& client, const QString& url, CRpcClient::Callback<std::optional<QByteArray>> done)
{
    client.Call(QStringLiteral("get_app_config"), "<get_app_config>\n<url>" + Escaped(url) + "</url>\n</get_app_config>\n",
                [done](const RpcResult<QByteArray>& reply) {
                    if (reply)
                        done(std::optional<QByteArray>(reply.Value().trimmed()));
                    else if (reply.Failure().error == RpcError::ClientFailed
                             && reply.Failure().text.contains(QLatin1String("app_config.xml not found")))
                        done(std::optional<QByteArray>());
                    else
                        done(reply.Failure());
                });
}

void SetAppConfig(CRpcClient& client, const QString& url, const QByteArray& text, CRpcClient::Callback<RpcDone> done)
{
    const qsizetype start = text.indexOf("<app_config");
    std::optional<RpcFailure> refusal;
    if (start < 0)
        refusal = Refused(client, QStringLiteral("the text has no <app_config> element."));
    QByteArray file = text.mid(start).trimmed();
    // The client's parser takes <app_config/> (a file of no values) for a
    // tag other than app_config and fails: the root is sent opened and closed.
    if (const qsizetype end = file.indexOf('>'); end > 0 && file[end - 1] == '/')
        file = file.left(end - 1).trimmed() + "></app_config>" + file.mid(end + 1);
    const QByteArray body = "<set_app_config>\n<url>" + Escaped(url) + "</url>\n" + file + "\n</set_app_config>\n";
    if (!refusal && body.size() >= CRpcClient::kMaxRequestBytes - 64)
        refusal = Refused(client, QStringLiteral("the file is too large for one GUI RPC request."));
    if (refusal) {
        QTimer::singleShot(0, &client, [done, failure = *refusal] { done(failure); });
        return;
    }
    client.Call(QStringLiteral("set_app_config"), body, [done](const RpcResult<QByteArray>& reply) {
        if (!reply)
            done(reply.Failure());
        else if (reply.Value().contains("<success/>"))
            done(RpcDone{});
        else
            done(RpcFailure{RpcError::MalformedReply, QStringLiteral("set_app_config: the client did not confirm.")});
    });
}

void GetClientState(CRpcClient& client, CRpcClient::Callback<QByteArray> done)
{
    client.Call(QStringLiteral("get_state"), "<get_state/>\n", std::move(done));
}

QString AppConfigAnswer::Text() const
{
    if (!reread)
        return QStringLiteral("The client did not report re-reading its files.");
    if (!foundFile)
        return QStringLiteral("The client re-read its files and found no app_config.xml for the project.");
    const int n = int(problems.size());
    return QStringLiteral("The client re-read app_config.xml: %1")
        .arg(n == 0 ? QStringLiteral("no problems") : n == 1 ? QStringLiteral("1 problem") : QStringLiteral("%1 problems").arg(n));
}

AppConfigAnswer SummariseAppConfigAnswer(const QList<RpcMessage>& messages, const QString& projectName)
{
    AppConfigAnswer answer;
    for (const RpcMessage& message : messages) {
        if (!answer.reread) {
            answer.reread = HasRereadMessage({message});
            continue;
        }
        const bool ours = (!projectName.isEmpty() && message.project == projectName)
                       || message.body.contains(QLatin1String("app_config"));
        if (!ours)
            continue;
        if (message.body.contains(QLatin1String("Found app_config.xml")))
            answer.foundFile = true;
        if (message.priority >= kMsgUserAlert)
            answer.problems << message;
        else
            answer.others << message;
    }
    return answer;
}

void ReadAppConfigAnswer(CRpcClient& client, const QString& projectName, CRpcClient::Callback<AppConfigAnswer> done,
                         int waitMs)
{
    QPointer<CRpcClient> self(&client);
    client.GetMessageCount([self, projectName, done, waitMs](const RpcResult<int>& count) {
        if (!self)
            return;
        if (!count) {
            done(count.Failure());
            return;
        }
        const int after = count.Value();
        self->ReadCcConfig([self, projectName, done, waitMs, after](const RpcResult<RpcDone>& read) {
            if (!self)
                return;
            if (!read) {
                done(read.Failure());
                return;
            }
            // The client logs the re-read as it does it; poll until its
            // messages about it are in, or the time is up.
            auto clock = std::make_shared<QElapsedTimer>();
            clock->start();
            auto poll = std::make_shared<std::function<void()>>();
            *poll = [self, projectName, done, waitMs, after, clock, poll] {
                if (!self)
                    return;
                self->GetMessages(after, [self, projectName, done, waitMs, clock, poll](
                                             const RpcResult<QList<RpcMessage>>& messages) {
                    if (!self)
                        return;
                    if (!messages) {
                        done(messages.Failure());
                        *poll = nullptr;
                        return;
                    }
                    const AppConfigAnswer answer = SummariseAppConfigAnswer(messages.Value(), projectName);
                    if ((answer.reread && answer.foundFile) || clock->elapsed() >= waitMs) {
                        done(answer);
                        *poll = nullptr;
                        return;
                    }
                    QTimer::singleShot(100, self.data(), [poll] {
                        if (*poll)
                            (*poll)();
                    });
                });
            };
            (*poll)();
        });
    });
}

} // namespace kestrova
