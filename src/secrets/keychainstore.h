#pragma once

// The secret store through QtKeychain: the Secret Service (GNOME Keyring,
// KeePassXC, ...) or KWallet on Linux, the Credential Manager on Windows,
// the Keychain on macOS.

#include "secretstore.h"

namespace kestrova {

class CKeychainSecretStore : public ISecretStore
{
public:
    // The name the passwords are kept under in the store, with the key
    // (SecretKey) telling the hosts apart.
    static const QString kService;
    // A store that must ask the user to unlock it may take a while; past
    // this an operation ends as Failed (Probe: Unavailable). It also ends
    // one whose answer can never come: the Secret Service library answers
    // through GLib's main loop, which Qt runs only with its GLib event
    // dispatcher (not under QT_NO_GLIB).
    static constexpr int kDefaultTimeoutMs = 120000;
    static constexpr int kProbeTimeoutMs = 10000;

    explicit CKeychainSecretStore(int timeoutMs = kDefaultTimeoutMs, int probeTimeoutMs = kProbeTimeoutMs);

    void Probe(QObject* context, SecretCallback done) override;
    void Store(const RpcEndpoint& host, const QString& password, QObject* context, SecretCallback done) override;
    void Read(const RpcEndpoint& host, QObject* context, SecretCallback done) override;
    void Remove(const RpcEndpoint& host, QObject* context, SecretCallback done) override;

private:
    int m_timeoutMs;
    int m_probeTimeoutMs;
};

} // namespace kestrova
