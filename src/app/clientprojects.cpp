#include "clientprojects.h"

namespace kestrova {

CClientProjects::CClientProjects(const RpcEndpoint& endpoint, std::function<std::optional<QString>()> password,
                                 RpcOptions options, QObject* parent)
    : QObject(parent), m_endpoint(endpoint), m_password(std::move(password)), m_rpc(new CRpcClient(options, this))
{
    // A connection the client closed (after a wrong password, or while
    // idle) is opened and authorised again by the next request.
    connect(m_rpc, &CRpcClient::disconnected, this, [this] { m_authorized = false; });
}

CClientProjects::~CClientProjects() = default;

void CClientProjects::Ready(std::function<void()> then, std::function<void(const RpcFailure&)> fail)
{
    if (m_authorized && m_rpc->IsConnected()) {
        then();
        return;
    }
    m_rpc->Connect(m_endpoint, [this, then, fail](const RpcResult<RpcDone>& connected) {
        if (!connected)
            return fail(connected.Failure());
        std::optional<QString> password = m_password ? m_password() : std::optional<QString>(QString());
        if (!password) {
            m_rpc->Close();
            return fail({RpcError::Cancelled, m_endpoint.ToString() + QStringLiteral(": no password was given.")});
        }
        m_rpc->Authorize(*password, [this, then, fail](const RpcResult<RpcDone>& authorized) {
            if (!authorized)
                return fail(authorized.Failure());
            m_authorized = true;
            then();
        });
        password->fill(QChar(0));
    });
}

void CClientProjects::ReadProjects(CRpcClient::Callback<std::vector<ClientProject>> done)
{
    Ready(
        [this, done] {
            GetClientState(*m_rpc, [this, done](const RpcResult<QByteArray>& state) {
                if (!state)
                    return done(state.Failure());
                QString error;
                // The folders are the client's, on its machine: none here.
                std::optional<std::vector<ClientProject>> projects =
                    ReadClientState(state.Value().toStdString(), QString(), &error);
                if (!projects)
                    return done(RpcFailure{RpcError::MalformedReply, m_endpoint.ToString() + QStringLiteral(": ") + error});
                for (ClientProject& project : *projects)
                    project.folder.clear();
                done(std::move(*projects));
            });
        },
        done);
}

void CClientProjects::ReadFile(const QString& url, CRpcClient::Callback<std::optional<QByteArray>> done)
{
    Ready([this, url, done] { GetAppConfig(*m_rpc, url, done); }, done);
}

void CClientProjects::WriteFile(const ClientProject& project, const QByteArray& text,
                                CRpcClient::Callback<AppConfigAnswer> done)
{
    const QString url = project.url, name = project.name;
    Ready(
        [this, url, name, text, done] {
            SetAppConfig(*m_rpc, url, text, [this, name, done](const RpcResult<RpcDone>& written) {
                if (!written)
                    return done(written.Failure());
                ReadAppConfigAnswer(*m_rpc, name, done);
            });
        },
        done);
}

} // namespace kestrova
