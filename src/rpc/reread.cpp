#include "reread.h"

#include <QSet>

#include <algorithm>

namespace kestrova {

namespace {

const QString kRereadLine = QStringLiteral("Re-reading cc_config.xml");
const QString kLogFlags = QStringLiteral("log flags: ");

bool IsRereadLine(const RpcMessage& message)
{
    return message.body.trimmed() == kRereadLine;
}

bool IsProblem(const RpcMessage& message)
{
    return message.priority >= kMsgUserAlert || message.body.startsWith(QLatin1String("cc_config.xml"));
}

// The client lists with its options the hosts remote_hosts.cfg allows GUI
// RPCs from (Debian's package installs one): a "Config: " line of its own
// followed by one indented line per host, no option of cc_config.xml.
const QString kRemoteHostsLine = QStringLiteral("Config: GUI RPCs allowed from:");

bool IsSetting(const QString& body)
{
    if (body.startsWith(QLatin1String("Config: ")))
        return body.trimmed() != kRemoteHostsLine;
    return body.startsWith(QLatin1String("Using HTTP proxy ")) || body.startsWith(QLatin1String("Using SOCKS proxy "));
}

QString Count(int n, const char* one, const char* many)
{
    return QString::number(n) + ' ' + QLatin1String(n == 1 ? one : many);
}

} // namespace

bool HasRereadMessage(const QList<RpcMessage>& messages)
{
    return std::any_of(messages.begin(), messages.end(), IsRereadLine);
}

RereadSummary SummariseReread(const QList<RpcMessage>& messages)
{
    RereadSummary summary;
    const auto start = std::find_if(messages.begin(), messages.end(), IsRereadLine);
    if (start == messages.end())
        return summary;
    summary.reread = true;

    QSet<QString> flagsOn;
    for (auto it = start; it != messages.end(); ++it) {
        const RpcMessage& message = *it;
        if (IsProblem(message)) {
            summary.problems << message;
            continue;
        }
        summary.others << message;
        if (IsSetting(message.body)) {
            ++summary.optionsApplied;
        } else if (message.body.startsWith(kLogFlags) && message.project.isEmpty()) {
            for (const QString& name : message.body.mid(kLogFlags.size()).split(','))
                if (const QString flag = name.trimmed(); !flag.isEmpty() && !flagsOn.contains(flag)) {
                    flagsOn.insert(flag);
                    summary.logFlags << flag;
                }
        }
    }
    // With every flag off the client lists none and logs no such line.
    static const QSet<QString> kDefaultsOn = {"file_xfer", "sched_ops", "task"};
    summary.optionsApplied += int((flagsOn - kDefaultsOn).size() + (kDefaultsOn - flagsOn).size());
    return summary;
}

QString RereadSummary::Text() const
{
    if (!reread)
        return QStringLiteral("The client did not report re-reading the file.");
    const int n = int(problems.size());
    return QStringLiteral("The client re-read the file: %1, %2")
        .arg(Count(optionsApplied, "option applied", "options applied"),
             n == 0 ? QStringLiteral("no problems") : Count(n, "problem", "problems"));
}

} // namespace kestrova
