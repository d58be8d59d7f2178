#include "cliententry.h"

namespace kestrova {

QString ClientEntry(const RpcEndpoint& endpoint)
{
    return kClientEntryScheme + endpoint.ToString();
}

bool IsClientEntry(const QString& entry)
{
    return entry.startsWith(kClientEntryScheme);
}

std::optional<RpcEndpoint> ParseClientEntry(const QString& entry)
{
    if (!IsClientEntry(entry))
        return std::nullopt;
    const QString rest = entry.mid(kClientEntryScheme.size());
    if (rest.trimmed() != rest)
        return std::nullopt;
    return ParseEndpoint(rest).endpoint;
}

QString EntryText(const QString& entry)
{
    if (const std::optional<RpcEndpoint> client = ParseClientEntry(entry))
        return client->ToString() + QStringLiteral(" (BOINC client)");
    return entry;
}

} // namespace kestrova
