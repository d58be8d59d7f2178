#include "clientlink.h"

#include "loadchanges.h"

#include "cleartextwarning.h"
#include "filecommands.h"
#include "client/restartonly.h"
#include "document/optionpage.h"
#include "rpcactivity.h"
#include "savetext.h"

namespace kestrova {

namespace {
const QString kSendCaption = QStringLiteral("Save cc_config.xml");
} // namespace

CClientLink::CClientLink(QWidget& owner, PageList pages, CKeptContent& kept, IDialogs& dialogs,
                         const ClientServices& services, CRpcActivity& activity, QSettings& settings)
    : m_owner(owner)
    , m_pages(pages)
    , m_kept(kept)
    , m_dialogs(dialogs)
    , m_services(services)
    , m_activity(activity)
    , m_settings(settings)
    , m_lastLogin{QStringLiteral("localhost"), kDefaultGuiRpcPort, {}, true}
{
}

CClientLink::~CClientLink()
{
    Forget();
}

MessageOwner CClientLink::Owner()
{
    return [this](const QString& text, const QString& caption, MessageKind kind) {
        m_dialogs.Message(&m_owner, text, caption, kind);
    };
}

void CClientLink::Error(const QString& text, const QString& caption)
{
    m_dialogs.Message(&m_owner, text, caption, MessageKind::Error);
}

void CClientLink::Forget()
{
    if (m_password)
        m_password->text.fill(QChar(0));
    m_password.reset();
    m_client.reset();
    m_clientText.clear();
    m_loadChanges.clear();
}

std::optional<QString> CClientLink::LocalPassword() const
{
    if (!m_services.rpcPassword || !m_services.dataDirectory)
        return std::nullopt;
    const QString folder = m_services.dataDirectory();
    return folder.isEmpty() ? std::nullopt : m_services.rpcPassword(folder);
}

bool CClientLink::IsThisComputersClient(const RpcEndpoint& endpoint) const
{
    // gui_rpc_auth.cfg is the password of the client on its port; another
    // client on this computer (another port) has its own.
    return endpoint.IsLoopback() && endpoint.port == m_services.localClient.port;
}

std::optional<CClientLink::Password> CClientLink::PasswordFor(const RpcEndpoint& endpoint, bool preferLocal)
{
    if (preferLocal && IsThisComputersClient(endpoint)) {
        if (std::optional<QString> local = LocalPassword())
            return Password{*local, true};
    }
    std::optional<QString> typed = m_dialogs.AskPassword(&m_owner, endpoint.ToString());
    if (!typed)
        return std::nullopt;
    return Password{*typed, false};
}

std::optional<QString> CClientLink::LoadedPassword()
{
    if (!m_client)
        return std::nullopt;
    if (m_password && !m_password->local)
        return m_password->text;
    std::optional<Password> password = PasswordFor(*m_client, m_password.has_value());
    if (!password)
        return std::nullopt;
    return password->text;
}

void CClientLink::OnOpenClient()
{
    if (m_activity.IsBusy())
        return;
    const bool localReadable = LocalPassword().has_value();
    ClientLogin initial = m_lastLogin;
    initial.localPassword = localReadable && m_lastLogin.localPassword;
    std::optional<ClientLogin> login = m_dialogs.AskClient(
        &m_owner, initial, localReadable ? std::optional<quint16>(m_services.localClient.port) : std::nullopt);
    if (!login)
        return;
    const quint16 port = login->port > 0 && login->port <= 65535 ? quint16(login->port) : kDefaultGuiRpcPort;
    const EndpointParse parsed = ParseEndpoint(login->host, port);
    if (!parsed.endpoint) {
        Error(parsed.error, kLoadCaption);
        return;
    }
    m_lastLogin = {login->host, login->port, {}, login->localPassword};

    Password password{login->password, false};
    login->password.fill(QChar(0));
    if (login->localPassword && !IsThisComputersClient(*parsed.endpoint)) {
        // Not the client whose password this computer has: its own is asked.
        std::optional<Password> typed = PasswordFor(*parsed.endpoint, false);
        if (!typed)
            return;
        password = *typed;
    } else if (login->localPassword) {
        std::optional<QString> local = LocalPassword();
        if (!local) {
            Error(QStringLiteral("The password of this computer's client cannot be read from gui_rpc_auth.cfg in ")
                      + m_services.dataDirectory() + QStringLiteral("."),
                  kLoadCaption);
            return;
        }
        password = {*local, true};
    }
    Read(*parsed.endpoint, password);
}

void CClientLink::Reopen(const RpcEndpoint& endpoint)
{
    if (m_activity.IsBusy())
        return;
    if (std::optional<Password> password = PasswordFor(endpoint, true))
        Read(endpoint, *password);
}

void CClientLink::Read(const RpcEndpoint& endpoint, Password password)
{
    QString secret = password.text;
    m_activity.Run(
        endpoint.ToString() + QStringLiteral(": reading cc_config.xml"), m_services.rpc,
        [endpoint, &secret](CHostJob& job) { job.StartRead(endpoint, std::move(secret)); },
        [this, password](const HostResult& result) { OnRead(result, password); });
    secret.fill(QChar(0));
}

void CClientLink::OnRead(const HostResult& result, const Password& password)
{
    const QString name = result.endpoint.ToString();
    switch (result.outcome) {
    case HostOutcome::Read:
        break;
    case HostOutcome::Cancelled:
        return;
    case HostOutcome::WrongPassword:
        // This computer's password did not fit (the client was given
        // another one since): the user is told, and may know it.
        if (password.local) {
            Error(result.failure.text, kLoadCaption);
            if (std::optional<Password> typed = PasswordFor(result.endpoint, false))
                Read(result.endpoint, *typed);
            return;
        }
        Error(result.failure.text, kLoadCaption);
        return;
    default:
        Error(result.failure.text, kLoadCaption);
        return;
    }

    std::vector<ReadingChange> changes;
    if (result.config) {
        // The same rules and messages as for a file, the client named in
        // place of a path; what does not parse says why and where.
        const QByteArray& config = *result.config;
        const MessageOwner owner = [this](const QString& text, const QString& caption, MessageKind kind) {
            m_dialogs.Message(&m_owner, text, caption, kind);
        };
        if (!ParseDocument(config, name, m_pages, m_kept, owner, &changes)) {
            Forget();
            emit loadFailed();
            return;
        }
    } else {
        // A client without a file: nothing of the previous file is kept.
        for (COptionPage* page : m_pages)
            page->ResetControls();
        m_kept.Clear();
        m_dialogs.Message(&m_owner,
                          name + QStringLiteral(" has no cc_config.xml: the client runs on its defaults, which the "
                                                "pages now show."),
                          kLoadCaption, MessageKind::Information);
    }
    Forget();
    m_loadChanges = std::move(changes);
    if (const QString text = LoadChangesText(m_loadChanges); !text.isEmpty())
        m_dialogs.Message(&m_owner, text, kLoadCaption, MessageKind::Information);
    m_client = result.endpoint;
    m_clientText = result.config.value_or(QByteArray());
    // This computer's password is read again when it is needed.
    m_password = password.local ? Password{QString(), true} : password;
    if (result.version)
        m_activity.ShowLine(name + QStringLiteral(": cc_config.xml read from BOINC client ")
                            + result.version->ToString() + '.');
    emit loaded(result.endpoint);
}

void CClientLink::Send()
{
    if (!m_client || m_activity.IsBusy())
        return;
    const RpcEndpoint endpoint = *m_client;
    const SaveText save = RenderSaveText(m_pages, m_kept);
    if (!ShowSaveRefusals(save, m_dialogs, m_owner))
        return;
    const QByteArray text = QByteArray::fromStdString(save.text);
    const QStringList notWritten = save.NotWritten();
    if (!CCleartextWarning(m_dialogs, m_settings).Confirm(&m_owner, {endpoint}, text))
        return;

    std::optional<Password> password = m_password;
    if (password && password->local) {
        std::optional<QString> local = LocalPassword();
        password = local ? std::optional<Password>(Password{*local, true}) : PasswordFor(endpoint, false);
    } else if (!password) {
        password = PasswordFor(endpoint, false);
    }
    if (!password)
        return;

    QString secret = password->text;
    m_activity.Run(
        endpoint.ToString() + QStringLiteral(": sending cc_config.xml"), m_services.rpc,
        [endpoint, &secret, text](CHostJob& job) { job.StartApply(endpoint, std::move(secret), text); },
        [this, text, notWritten,
         kept = password->local ? Password{QString(), true} : *password](const HostResult& result) {
            if (result.Succeeded()) {
                const QStringList restart = RestartOnlyOptions(text.toStdString(), m_clientText.toStdString());
                m_clientText = text;
                m_password = kept;
                emit sent(text);
                ClientReport report = MakeReport(result, restart);
                report.notWritten = notWritten;
                m_activity.ShowLine(report.headline + NotWrittenText(notWritten));
                m_dialogs.ShowReport(&m_owner, report);
                return;
            }
            if (result.outcome == HostOutcome::Cancelled)
                return;
            if (result.outcome == HostOutcome::WrongPassword) {
                // The next Save asks for it.
                if (m_password)
                    m_password->text.fill(QChar(0));
                m_password.reset();
            }
            Error(result.failure.text, kSendCaption);
        });
    secret.fill(QChar(0));
    password->text.fill(QChar(0));
}

} // namespace kestrova
