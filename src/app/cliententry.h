#pragma once

// A BOINC client reached over GUI RPC, as the recent list keeps it beside
// files: "boinc-gui-rpc://host:port" ("boinc-gui-rpc://[::1]:31416" for an
// IPv6 address). No path of a file takes that form (on Windows a colon
// follows only a drive letter; the list keeps absolute paths, which on
// POSIX begin with '/'), and no password is ever part of it.

#include "rpc/endpoint.h"

#include <QString>

#include <optional>

namespace kestrova {

inline const QString kClientEntryScheme = QStringLiteral("boinc-gui-rpc://");

QString ClientEntry(const RpcEndpoint& endpoint);

// The client an entry names; none for a file's path, and for an entry of
// the client form that names no valid host and port.
std::optional<RpcEndpoint> ParseClientEntry(const QString& entry);

bool IsClientEntry(const QString& entry);

// What the Open menu shows for an entry: a file's path as it is, a client
// as "host:port (BOINC client)".
QString EntryText(const QString& entry);

} // namespace kestrova
