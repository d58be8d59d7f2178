#include "endpoint.h"

#include <QHostAddress>

namespace kestrova {

QString RpcEndpoint::ToString() const
{
    const QString shown = host.contains(':') ? '[' + host + ']' : host;
    return shown + ':' + QString::number(port);
}

bool RpcEndpoint::IsLoopback() const
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

namespace {

EndpointParse Refused(const QString& why)
{
    return {std::nullopt, why};
}

std::optional<quint16> ParsePort(const QString& text)
{
    bool ok = false;
    const uint port = text.toUInt(&ok, 10);
    // toUInt accepts a leading '+' and white space; a port is digits only.
    for (const QChar c : text) {
        if (!c.isDigit())
            return std::nullopt;
    }
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

} // namespace

EndpointParse ParseEndpoint(const QString& input, quint16 defaultPort)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return Refused(QStringLiteral("No host given."));

    QString host;
    QString portText;
    bool hasPort = false;
    if (text.startsWith('[')) {
        const qsizetype close = text.indexOf(']');
        if (close < 0)
            return Refused(QStringLiteral("\"%1\": the IPv6 address has no closing bracket.").arg(text));
        host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(':'))
                return Refused(QStringLiteral("\"%1\": only \":port\" may follow the bracketed address.").arg(text));
            portText = rest.mid(1);
            hasPort = true;
        }
        if (QHostAddress(host).protocol() != QAbstractSocket::IPv6Protocol)
            return Refused(QStringLiteral("\"%1\" is not an IPv6 address.").arg(host));
    } else if (text.count(':') > 1) {
        // More than one colon and no brackets: an IPv6 address alone.
        if (QHostAddress(text).protocol() != QAbstractSocket::IPv6Protocol)
            return Refused(QStringLiteral("\"%1\" is not an IPv6 address; write it in brackets with a port: "
                                          "[address]:port.").arg(text));
        host = text;
    } else {
        const qsizetype colon = text.indexOf(':');
        host = colon < 0 ? text : text.left(colon);
        if (colon >= 0) {
            portText = text.mid(colon + 1);
            hasPort = true;
        }
    }

    if (host.isEmpty())
        return Refused(QStringLiteral("\"%1\" names no host.").arg(text));
    for (const QChar c : host) {
        if (c.isSpace() || c == '/' || c == '[' || c == ']' || c == '@')
            return Refused(QStringLiteral("\"%1\" is not a host name.").arg(host));
    }
    quint16 port = defaultPort;
    if (hasPort) {
        const std::optional<quint16> parsed = ParsePort(portText);
        if (!parsed)
            return Refused(QStringLiteral("\"%1\" is not a port: give a number from 1 to 65535.").arg(portText));
        port = *parsed;
    }
    return {RpcEndpoint{host, port}, {}};
}

} // namespace kestrova
