#pragma once

// The hosts the window applies its configuration to, where each one's
// password comes from, and collecting those passwords when it is time to
// send. No widgets.

#include "rpc/multiapply.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QObject;
class QSettings;

namespace kestrova {

class ISecretStore;

enum class PasswordSource {
    Typed,        // typed in this run of the program, kept only in memory
    File,         // read from a file the user names, when it is time to send
    Remembered,   // kept in the system's secret store
    None,         // the client has no password
};

struct ApplyHost
{
    RpcEndpoint endpoint;
    PasswordSource source = PasswordSource::Typed;
    QString passwordFile;   // PasswordSource::File: the file's path

    friend bool operator==(const ApplyHost&, const ApplyHost&) = default;
};

// The host list in the profile: host, port, where the password comes from
// and the password file's path. Never a password.
QList<ApplyHost> LoadApplyHosts(QSettings& settings);
void SaveApplyHosts(QSettings& settings, const QList<ApplyHost>& hosts);

// Passwords typed in this run of the program, by host (SecretKey); kept
// only in memory and overwritten when they are replaced or forgotten.
class CSessionPasswords
{
public:
    CSessionPasswords() = default;
    ~CSessionPasswords();
    CSessionPasswords(const CSessionPasswords&) = delete;
    CSessionPasswords& operator=(const CSessionPasswords&) = delete;

    void Set(const RpcEndpoint& host, const QString& password);
    void Forget(const RpcEndpoint& host);
    std::optional<QString> Get(const RpcEndpoint& host) const;
    bool Has(const RpcEndpoint& host) const { return Get(host).has_value(); }

private:
    QHash<QString, QString> m_passwords;
};

// Where the remembered passwords are: a store, or why there is none.
struct SecretStoreState
{
    ISecretStore* store = nullptr;   // null: passwords cannot be remembered
    QString unavailable;             // why, when there is no store
};

// Collects the password of each host: a typed one from `typed`, a file read
// now, a remembered one asked of the store. `done` gets one ApplyTarget per
// host, in the hosts' order, from the event loop; a host whose password
// could not be had carries the reason in ApplyTarget::passwordProblem. Not
// called when `context` is gone first.
void GatherTargets(const QList<ApplyHost>& hosts, const CSessionPasswords& typed, const SecretStoreState& secrets,
                   QObject* context, std::function<void(QList<ApplyTarget>)> done);

} // namespace kestrova
