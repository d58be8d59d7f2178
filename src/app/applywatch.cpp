#include "applywatch.h"

#include "client/restartonly.h"
#include "dialogs.h"
#include "rpcactivity.h"

#include <QFile>

#include <memory>

namespace kestrova {

CApplyWatch::CApplyWatch(QWidget& owner, IDialogs& dialogs, const ClientServices& services, CRpcActivity& activity)
    : m_owner(owner), m_dialogs(dialogs), m_services(services), m_activity(activity)
{
}

void CApplyWatch::Follow(ApplyRequest request, const QString& path, const QByteArray& previous)
{
    if (request.kind == ApplyRequest::Kind::None)
        return;
    QFile file(path);
    const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (request.kind == ApplyRequest::Kind::Local)
        WatchLocal(request.launch, text, previous);
    else
        AskRemote(std::move(request), text, previous);
}

void CApplyWatch::WatchLocal(const std::function<bool()>& launch, const QByteArray& text, const QByteArray& previous)
{
    const RpcEndpoint endpoint = m_services.localClient;
    // Whether the tool was started: none while it has not been tried.
    auto launched = std::make_shared<std::optional<bool>>();
    const bool running = m_activity.Run(
        QStringLiteral("This computer's client (%1)").arg(endpoint.ToString()), m_services.rpc,
        [endpoint, launch, launched](CHostJob& job) {
            // The messages are counted before the tool runs, so that the
            // re-read is among those read afterwards.
            job.StartWatch(endpoint, [launch, launched] { *launched = launch && launch(); });
        },
        [this, launch, launched, text, previous](const HostResult& result) {
            // With no client to watch, the tool is started all the same, as
            // it always was: a client that answers no GUI RPC may still read it.
            if (!launched->has_value() && result.outcome != HostOutcome::Cancelled)
                *launched = launch && launch();
            if (launched->has_value() && !**launched) {
                m_activity.ShowLine(QStringLiteral("boinccmd could not be started: the client has not been told "
                                                   "to re-read the file."));
                return;
            }
            if (result.Succeeded())
                return Report(result, text, previous);
            if (result.outcome == HostOutcome::Unreachable)
                m_activity.ShowLine(QStringLiteral("No BOINC client answers on this computer (%1); it reads the file "
                                                   "when it starts.")
                                        .arg(result.endpoint.ToString()));
            else if (result.outcome != HostOutcome::Cancelled)
                m_activity.ShowLine(result.failure.text);
        });
    if (!running && launch)
        launch();
}

void CApplyWatch::AskRemote(ApplyRequest request, const QByteArray& text, const QByteArray& previous)
{
    const RpcEndpoint endpoint{request.host, request.port};
    QString secret = request.password;
    request.password.fill(QChar(0));
    const QString information = request.information;
    const bool running = m_activity.Run(
        endpoint.ToString() + QStringLiteral(": asking the client to re-read cc_config.xml"), m_services.rpc,
        [endpoint, &secret](CHostJob& job) { job.StartReread(endpoint, std::move(secret)); },
        [this, information, text, previous](const HostResult& result) {
            m_dialogs.Message(&m_owner, information, kApplyReportCaption, MessageKind::Information);
            if (result.Succeeded())
                Report(result, text, previous);
            else if (result.outcome != HostOutcome::Cancelled)
                m_activity.ShowLine(result.failure.text);
        });
    secret.fill(QChar(0));
    if (!running)
        m_dialogs.Message(&m_owner, information, kApplyReportCaption, MessageKind::Information);
}

void CApplyWatch::Report(const HostResult& result, const QByteArray& text, const QByteArray& previous)
{
    // Without the old content every start-only option the file sets is named.
    const ClientReport report =
        MakeReport(result, RestartOnlyOptions(text.toStdString(), previous.toStdString()));
    m_activity.ShowLine(report.headline);
    m_dialogs.ShowReport(&m_owner, report);
}

} // namespace kestrova
