#pragma once

// Passwords of BOINC clients kept in the system's secret store, one per
// host and port. Asynchronous throughout: a store may have to ask the user
// to unlock it first.

#include "rpc/endpoint.h"

#include <QObject>
#include <QString>

#include <functional>

namespace kestrova {

enum class SecretStatus {
    Ok,            // done; for Read, SecretResult::secret holds the password
    NotFound,      // Read: no password is kept for the host
    Unavailable,   // there is no secret store to ask (no secret service running)
    Failed,        // the store refused or failed: SecretResult::error says why
};

struct SecretResult
{
    SecretStatus status = SecretStatus::Failed;
    QString secret;   // Read: the password
    QString error;    // Unavailable and Failed: why, in words for the user; never holds a secret
};

using SecretCallback = std::function<void(const SecretResult&)>;

// Every call answers `done` exactly once, later, from the event loop (never
// from inside the call), unless `context` is destroyed first; then it is
// not called at all. Calls may overlap.
class ISecretStore
{
public:
    virtual ~ISecretStore() = default;

    // Ok when the store can be used, else Unavailable with why.
    virtual void Probe(QObject* context, SecretCallback done) = 0;
    // Keeps `password` for `host`, replacing what was kept.
    virtual void Store(const RpcEndpoint& host, const QString& password, QObject* context, SecretCallback done) = 0;
    virtual void Read(const RpcEndpoint& host, QObject* context, SecretCallback done) = 0;
    // Forgets the password for `host`; Ok also when none was kept.
    virtual void Remove(const RpcEndpoint& host, QObject* context, SecretCallback done) = 0;
};

// The name a host's password is kept under: "host:port", the host name in
// lower case (names do not depend on case; "Box" and "box" are one host).
QString SecretKey(const RpcEndpoint& host);

} // namespace kestrova
