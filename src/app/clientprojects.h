#pragma once

// A client's projects and their app_config.xml over GUI RPC, for the
// Projects dialog of a client opened over the network: the projects, their
// applications and plan classes from get_state, a project's file from
// get_app_config, and set_app_config followed by read_cc_config with what
// the client then said about the file.
//
// One connection, opened and authorised on the first request and again
// after the client closed it; requests wait their turn on it. Everything
// is asynchronous: each callback is called once, later, from the event
// loop. Destroying the object drops the callbacks not yet called.

#include "appconfig/projects.h"
#include "rpc/appconfigrpc.h"

#include <QObject>

#include <functional>
#include <optional>
#include <vector>

namespace kestrova {

class CClientProjects : public QObject
{
    Q_OBJECT

public:
    // `password` is asked each time a connection is authorised (the
    // password is not kept here); none: the user gave none, and the
    // request fails.
    CClientProjects(const RpcEndpoint& endpoint, std::function<std::optional<QString>()> password,
                    RpcOptions options = {}, QObject* parent = nullptr);
    ~CClientProjects() override;

    const RpcEndpoint& Endpoint() const { return m_endpoint; }

    void ReadProjects(CRpcClient::Callback<std::vector<ClientProject>> done);
    // The project's file as the client has it; none when it has none.
    void ReadFile(const QString& url, CRpcClient::Callback<std::optional<QByteArray>> done);
    // The client writes `text` as the project's file with its own writer,
    // then re-reads its files; the answer is what it said about the file.
    void WriteFile(const ClientProject& project, const QByteArray& text, CRpcClient::Callback<AppConfigAnswer> done);

private:
    // Runs `then` on an open, authorised connection, or `fail` with why
    // there is none.
    void Ready(std::function<void()> then, std::function<void(const RpcFailure&)> fail);

    RpcEndpoint m_endpoint;
    std::function<std::optional<QString>()> m_password;
    CRpcClient* m_rpc = nullptr;
    bool m_authorized = false;
};

} // namespace kestrova
