#include "applywatch.h"

#include "files/configfile.h"

#include "client/restartonly.h"
#include "dialogs.h"
#include "rpcactivity.h"
#include "savetext.h"

#include <QFile>

#include <memory>

namespace kestrova {

CApplyWatch::CApplyWatch(QWidget& owner, IDialogs& dialogs, const ClientServices& services, CRpcActivity& activity)
    : m_owner(owner), m_dialogs(dialogs), m_services(services), m_activity(activity)
{
}

void CApplyWatch::Follow(ApplyRequest request, const QString& path, const QByteArray& previous,
                         const QStringList& notWritten, ApplyWatchKind kind)
{
    if (request.kind == ApplyRequest::Kind::None)
        return;
    m_notWritten = notWritten;
    m_kind = kind;
    // What the client will read now; nothing after a delete.
    const QByteArray text = ReadConfigFile(path).bytes;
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
                ShowLine(QStringLiteral("boinccmd could not be started: the client has not been told "
                                                   "to re-read the file."));
                return;
            }
            if (result.Succeeded())
                return Report(result, text, previous);
            if (result.outcome == HostOutcome::Unreachable)
                ShowLine(QStringLiteral("No BOINC client answers on this computer (%1); it reads the file "
                                                   "when it starts.")
                                        .arg(result.endpoint.ToString()));
            else if (result.outcome != HostOutcome::Cancelled)
                ShowLine(result.failure.text);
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
                ShowLine(result.failure.text);
        });
    secret.fill(QChar(0));
    if (!running)
        m_dialogs.Message(&m_owner, information, kApplyReportCaption, MessageKind::Information);
}

void CApplyWatch::Report(HostResult result, const QByteArray& text, const QByteArray& previous)
{
    if (m_kind == ApplyWatchKind::Deleted) {
        // The answer a deletion asks for.
        RereadSummary& summary = result.summary;
        for (qsizetype i = summary.problems.size() - 1; i >= 0; --i) {
            if (summary.problems[i].body.contains(QStringLiteral("cc_config.xml not found")))
                summary.others.append(summary.problems.takeAt(i));
        }
    }
    // Without the old content every start-only option the file sets is named.
    ClientReport report = MakeReport(result, RestartOnlyOptions(text.toStdString(), previous.toStdString()));
    report.notWritten = m_notWritten;
    ShowLine(report.headline);
    m_dialogs.ShowReport(&m_owner, report);
}

void CApplyWatch::ShowLine(const QString& text)
{
    m_activity.ShowLine(text + NotWrittenText(m_notWritten));
}

} // namespace kestrova
