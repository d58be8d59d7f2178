#pragma once

// The secret store on Windows: the Credential Manager, each password a
// generic credential of the user's logon session, kept on this computer
// (not roamed with the profile).

#include "secretstore.h"

namespace kestrova {

class CWinCredSecretStore : public ISecretStore
{
public:
    // The credentials are named "<prefix>/<SecretKey>"; the tests pass a
    // prefix of their own so that they never meet the user's passwords.
    static const QString kDefaultPrefix;

    explicit CWinCredSecretStore(QString prefix = kDefaultPrefix);

    // The Credential Manager answers at once: each call does its work
    // inside and answers from the event loop, as the interface promises.
    void Probe(QObject* context, SecretCallback done) override;
    void Store(const RpcEndpoint& host, const QString& password, QObject* context, SecretCallback done) override;
    void Read(const RpcEndpoint& host, QObject* context, SecretCallback done) override;
    void Remove(const RpcEndpoint& host, QObject* context, SecretCallback done) override;

    // The credential's name for `host`, as the Credential Manager lists it.
    QString TargetName(const RpcEndpoint& host) const;

private:
    QString m_prefix;
};

} // namespace kestrova
