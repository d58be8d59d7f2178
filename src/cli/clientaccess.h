#pragma once

// The GUI RPC part of the commands (network.h), on the GUI RPC client:
// built into the module kestrova-cli-network, and linked directly by the
// tests.

#include "network.h"

#include "rpc/multiapply.h"

#include <QHash>

namespace kestrova::cli {

// The exit status of one host's result: 0 read or applied, 1 the client
// reported problems or the host failed otherwise (a client too old, a
// malformed answer), 3 the client could not be reached or authorised
// (unreachable, timed out, wrong password, no password to be had).
int ExitStatusOf(const HostResult& result);
// Of several hosts: 0 when every one is 0; 3 when every one is 3 (none
// reached); otherwise 1.
int ExitStatusOf(const QList<HostResult>& results);

// The clients a command talks to and their passwords.
//
// A host's password is the first line of its password file in --hosts,
// else the first line of --password-file, else the
// environment variable KESTROVA_RPC_PASSWORD, else, for localhost and the
// loopback addresses, the first line of gui_rpc_auth.cfg in the local
// client's data folder; a host with none of them is asked without a
// password. The password never appears in output.
class CClientAccess : public INetwork
{
public:
    explicit CClientAccess(CommandContext& context);
    ~CClientAccess() override;
    CClientAccess(const CClientAccess&) = delete;
    CClientAccess& operator=(const CClientAccess&) = delete;

    bool Read(const QCommandLineParser& parser) override;
    qsizetype Hosts() const override { return m_endpoints.size(); }
    void UseLocalClient() override;

    int Pull(bool json) override;
    int Push(const QString& path, const QByteArray& text, bool json) override;
    int Reread(bool json, QJsonObject& report) override;

    // appconfigaccess.cpp
    QString Host() const override;
    int ReadProjects(std::vector<ClientProject>& projects) override;
    int ReadAppConfig(const QString& url, std::optional<QByteArray>& text) override;
    int WriteAppConfig(const QString& url, const QByteArray& text) override;
    int ApplyAppConfig(const QString& projectName, bool json, QJsonObject& report) override;

private:
    enum class Source { HostList, File, Environment, DataFolder, None };
    enum class Operation { Read, Reread };

    // Reads the --hosts file at `path`; false after saying why on stderr.
    bool ReadHostList(const QString& path);
    // A password file's first line; none after saying why on stderr,
    // naming the file as `name`. Warns of a file others may read.
    std::optional<QString> ReadPassword(const QString& path, const QString& name);

    // The host with its password, or with why none could be had.
    ApplyTarget Target(const RpcEndpoint& endpoint);
    // Runs one operation on one host to its end: the command waits for it.
    HostResult Run(const RpcEndpoint& endpoint, Operation operation);

    // The connection to the one host for a project's file, opened and
    // authorised on first use; the exit status, with what it said on
    // stderr in `said` when it failed.
    int ProjectConnection(QString* said = nullptr);
    // Says why on stderr, and in `said`; the exit status of `failure`.
    int ProjectFailure(const RpcFailure& failure, QString* said = nullptr);

    // "OUTCOME[: details]".
    QString Outcome(const HostResult& result) const;
    // "host:port: OUTCOME[: details] (0.42 s)": the result line of a host.
    QString Line(const HostResult& result) const;
    // The client's problem lines, indented, one a line.
    static QString ProblemLines(const HostResult& result);
    // {host, port, result, seconds, version?, summary?, optionsApplied?,
    // problems?, error?}.
    QJsonObject Json(const HostResult& result) const;

    QTextStream& Out() const { return m_context.out; }
    QTextStream& Err() const { return m_context.err; }

    CommandContext& m_context;
    QList<RpcEndpoint> m_endpoints;
    std::optional<QString> m_filePassword;   // the first line of --password-file
    QHash<QString, QString> m_hostPasswords; // by endpoint, from the password files of --hosts
    QHash<QString, Source> m_sources;        // by endpoint, once Target has run
    std::unique_ptr<CRpcClient> m_projectRpc;   // for a project's file
};

} // namespace kestrova::cli
