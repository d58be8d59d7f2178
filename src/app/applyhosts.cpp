#include "applyhosts.h"

#include "client/client.h"
#include "secrets/secretstore.h"

#include <QPointer>
#include <QSettings>
#include <QTimer>

#include <memory>

namespace kestrova {

namespace {

const QString kGroup = QStringLiteral("ApplyToClients");
const QString kHosts = QStringLiteral("hosts");
const QString kHostKey = QStringLiteral("host");
const QString kPortKey = QStringLiteral("port");
const QString kSourceKey = QStringLiteral("password");
const QString kFileKey = QStringLiteral("passwordFile");

struct SourceName
{
    PasswordSource source;
    const char* name;
};
constexpr SourceName kSourceNames[] = {
    {PasswordSource::Typed, "typed"},
    {PasswordSource::File, "file"},
    {PasswordSource::Remembered, "remembered"},
    {PasswordSource::None, "none"},
};

QString NameOf(PasswordSource source)
{
    for (const SourceName& entry : kSourceNames) {
        if (entry.source == source)
            return QString::fromLatin1(entry.name);
    }
    return {};
}

std::optional<PasswordSource> SourceOf(const QString& name)
{
    for (const SourceName& entry : kSourceNames) {
        if (name == QLatin1String(entry.name))
            return entry.source;
    }
    return std::nullopt;
}

void Wipe(QString& text)
{
    text.fill(QChar(0));
    text.clear();
}

} // namespace

QList<ApplyHost> LoadApplyHosts(QSettings& settings)
{
    QList<ApplyHost> hosts;
    settings.beginGroup(kGroup);
    const int count = settings.beginReadArray(kHosts);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        // An entry that does not name a host and port, or names a source
        // this version does not know, is left out.
        bool portOk = false;
        const int port = settings.value(kPortKey).toInt(&portOk);
        const std::optional<PasswordSource> source = SourceOf(settings.value(kSourceKey).toString());
        if (!portOk || port < 1 || port > 65535 || !source)
            continue;
        const EndpointParse parsed = ParseEndpoint(settings.value(kHostKey).toString(), quint16(port));
        if (!parsed.endpoint || parsed.endpoint->port != port)
            continue;
        ApplyHost host{*parsed.endpoint, *source, {}};
        if (host.source == PasswordSource::File)
            host.passwordFile = settings.value(kFileKey).toString();
        hosts << host;
    }
    settings.endArray();
    settings.endGroup();
    return hosts;
}

void SaveApplyHosts(QSettings& settings, const QList<ApplyHost>& hosts)
{
    settings.beginGroup(kGroup);
    settings.remove(kHosts);
    settings.beginWriteArray(kHosts, int(hosts.size()));
    for (int i = 0; i < hosts.size(); ++i) {
        const ApplyHost& host = hosts[i];
        settings.setArrayIndex(i);
        settings.setValue(kHostKey, host.endpoint.host);
        settings.setValue(kPortKey, int(host.endpoint.port));
        settings.setValue(kSourceKey, NameOf(host.source));
        if (host.source == PasswordSource::File)
            settings.setValue(kFileKey, host.passwordFile);
    }
    settings.endArray();
    settings.endGroup();
    settings.sync();
}

CSessionPasswords::~CSessionPasswords()
{
    for (QString& password : m_passwords)
        Wipe(password);
}

void CSessionPasswords::Set(const RpcEndpoint& host, const QString& password)
{
    QString& kept = m_passwords[SecretKey(host)];
    Wipe(kept);
    kept = password;
}

void CSessionPasswords::Forget(const RpcEndpoint& host)
{
    const auto found = m_passwords.find(SecretKey(host));
    if (found == m_passwords.end())
        return;
    Wipe(*found);
    m_passwords.erase(found);
}

std::optional<QString> CSessionPasswords::Get(const RpcEndpoint& host) const
{
    const auto found = m_passwords.constFind(SecretKey(host));
    if (found == m_passwords.constEnd())
        return std::nullopt;
    return *found;
}

void GatherTargets(const QList<ApplyHost>& hosts, const CSessionPasswords& typed, const SecretStoreState& secrets,
                   QObject* context, std::function<void(QList<ApplyTarget>)> done)
{
    struct Gathering
    {
        QList<ApplyTarget> targets;
        int waiting = 0;
        std::function<void(QList<ApplyTarget>)> done;
        bool started = false;   // every request has been made

        ~Gathering()
        {
            for (ApplyTarget& target : targets)
                Wipe(target.password);
        }
        void FinishIfDone()
        {
            if (started && waiting == 0 && done)
                std::exchange(done, nullptr)(std::move(targets));
        }
    };
    auto gathering = std::make_shared<Gathering>();
    gathering->done = std::move(done);

    for (const ApplyHost& host : hosts) {
        ApplyTarget target{host.endpoint, {}, {}};
        switch (host.source) {
        case PasswordSource::Typed:
            if (const std::optional<QString> password = typed.Get(host.endpoint))
                target.password = *password;
            else
                target.passwordProblem = QStringLiteral("no password has been typed for it in this session; "
                                                        "edit the host to type it.");
            break;
        case PasswordSource::File:
            // A blank first line is a mistake here: "no password" is a choice of its own.
            if (const PasswordFile file = ReadPasswordFile(host.passwordFile);
                file.status == PasswordFileStatus::Read && !file.password.isEmpty())
                target.password = file.password;
            else
                target.passwordProblem =
                    QStringLiteral("cannot read a password from %1 (missing, unreadable or empty).")
                        .arg(host.passwordFile);
            break;
        case PasswordSource::Remembered:
            if (!secrets.store)
                target.passwordProblem =
                    QStringLiteral("passwords cannot be remembered here: %1").arg(secrets.unavailable);
            break;
        case PasswordSource::None:
            break;
        }
        gathering->targets << target;
    }

    // The remembered ones, asked of the store side by side.
    for (int i = 0; i < hosts.size(); ++i) {
        if (hosts[i].source != PasswordSource::Remembered || !secrets.store)
            continue;
        ++gathering->waiting;
        secrets.store->Read(hosts[i].endpoint, context, [gathering, i](const SecretResult& result) {
            ApplyTarget& target = gathering->targets[i];
            switch (result.status) {
            case SecretStatus::Ok:
                target.password = result.secret;
                break;
            case SecretStatus::NotFound:
                target.passwordProblem = QStringLiteral("no password is remembered for it; edit the host to type it.");
                break;
            case SecretStatus::Unavailable:
            case SecretStatus::Failed:
                target.passwordProblem = QStringLiteral("the secret store did not give its password: %1").arg(result.error);
                break;
            }
            --gathering->waiting;
            gathering->FinishIfDone();
        });
    }
    // Also without a store to wait for, the answer comes from the event loop.
    QTimer::singleShot(0, context, [gathering] {
        gathering->started = true;
        gathering->FinishIfDone();
    });
}

} // namespace kestrova
