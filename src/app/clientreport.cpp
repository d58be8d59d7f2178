#include "clientreport.h"

#include "document/visibletext.h"
#include "rpc/hostjob.h"

#include <QDateTime>

#include <algorithm>

namespace kestrova {

namespace {

// One line whatever the client wrote: its control characters, line feeds
// included, as escapes, so that no message passes for another.
QString MessageLine(const RpcMessage& message)
{
    QString line = QDateTime::fromSecsSinceEpoch(message.time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!message.project.isEmpty())
        line += QStringLiteral(" [") + message.project + ']';
    return VisibleText(line + ' ' + message.body);
}

} // namespace

ClientReport MakeReport(const HostResult& result, const QStringList& restartOptions)
{
    ClientReport report;
    report.caption = kApplyReportCaption;
    report.headline = VisibleText(result.endpoint.ToString() + QStringLiteral(": ") + result.summary.Text());
    for (const RpcMessage& message : result.summary.problems)
        report.problems << VisibleText(message.body);
    report.restartOptions = restartOptions;

    QList<RpcMessage> all = result.summary.problems + result.summary.others;
    std::stable_sort(all.begin(), all.end(),
                     [](const RpcMessage& a, const RpcMessage& b) { return a.seqno < b.seqno; });
    for (const RpcMessage& message : all)
        report.messages << MessageLine(message);
    return report;
}

QString RestartSentence(const QStringList& restartOptions)
{
    if (restartOptions.isEmpty())
        return {};
    return QStringLiteral("The client applies %1 only when it starts: restart it for the change to take effect.")
        .arg(restartOptions.join(QStringLiteral(", ")));
}

} // namespace kestrova
