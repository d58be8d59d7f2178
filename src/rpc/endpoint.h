#pragma once

// Where a BOINC client's GUI RPC listens: a host and a port, as the user
// types them ("host", "host:port", "[::1]:port").

#include <QString>

#include <optional>

namespace kestrova {

inline constexpr quint16 kDefaultGuiRpcPort = 31416;

struct RpcEndpoint
{
    QString host;   // a name or an address, without brackets
    quint16 port = kDefaultGuiRpcPort;

    // "host:port", with an IPv6 address in brackets ("[::1]:31416"); what
    // the user sees and what the recent lists keep.
    QString ToString() const;
    // True for localhost and the loopback addresses.
    bool IsLoopback() const;

    friend bool operator==(const RpcEndpoint&, const RpcEndpoint&) = default;
};

struct EndpointParse
{
    std::optional<RpcEndpoint> endpoint;
    QString error;   // why the text is not an endpoint, when it is not
};

// Reads "host", "host:port", "[v6 address]", "[v6 address]:port" or a bare
// IPv6 address ("::1", taken as a host without a port). White space around
// the text is ignored; the port defaults to `defaultPort` and must be
// 1..65535. The host is not looked up.
EndpointParse ParseEndpoint(const QString& text, quint16 defaultPort = kDefaultGuiRpcPort);

} // namespace kestrova
