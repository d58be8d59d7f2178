#pragma once

#include "command.h"

#include "rpc/multiapply.h"

#include <QHash>
#include <QJsonObject>

namespace kestrova::cli {

// The environment variable that may hold the clients' GUI RPC password.
inline const QString kPasswordVariable = QStringLiteral("KESTROVA_RPC_PASSWORD");

// A paragraph for the help of the commands that talk to clients: where
// their passwords come from.
QString PasswordDetails();

// The exit status of one host's result: 0 read or applied, 1 the client
// reported problems or the host failed otherwise (a client too old, a
// malformed answer), 3 the client could not be reached or authorised
// (unreachable, timed out, wrong password, no password to be had).
int ExitStatusOf(const HostResult& result);
// Of several hosts: 0 when every one is 0; 3 when every one is 3 (none
// reached); otherwise 1.
int ExitStatusOf(const QList<HostResult>& results);

// The clients a command talks to and their passwords: --host (repeatable),
// --password-file, and --password, which exists only to be refused with
// the reason.
//
// A host's password is the first line of --password-file, else the
// environment variable KESTROVA_RPC_PASSWORD, else, for localhost and the
// loopback addresses, the first line of gui_rpc_auth.cfg in the local
// client's data folder; a host with none of them is asked without a
// password. The password never appears in output.
class CClientAccess
{
public:
    explicit CClientAccess(CommandContext& context);
    ~CClientAccess();
    CClientAccess(const CClientAccess&) = delete;
    CClientAccess& operator=(const CClientAccess&) = delete;

    static QList<QCommandLineOption> Options();
    // Whether --host or --password-file is on the command line.
    static bool Given(const QCommandLineParser& parser);

    // Reads the options: refuses --password, parses each --host (a host
    // given twice counts once) and reads --password-file. False after
    // saying why on stderr: bad input.
    bool Read(const QCommandLineParser& parser);
    const QList<RpcEndpoint>& Endpoints() const { return m_endpoints; }
    // Replaces the hosts of the command line.
    void SetEndpoints(QList<RpcEndpoint> endpoints) { m_endpoints = std::move(endpoints); }

    // The host with its password, or with why none could be had.
    ApplyTarget Target(const RpcEndpoint& endpoint);

    enum class Operation { Read, Reread };
    // Runs one operation on one host to its end (the command waits for it):
    // StartRead or StartReread with the host's password.
    HostResult Run(const RpcEndpoint& endpoint, Operation operation);

    // "host:port: OUTCOME[: details] (0.42 s)": the result line of a host.
    QString Line(const HostResult& result) const;
    // The client's problem lines, indented, one a line.
    static QString ProblemLines(const HostResult& result);
    // {host, port, result, seconds, version?, summary?, optionsApplied?,
    // problems?, error?}.
    QJsonObject Json(const HostResult& result) const;

private:
    // "OUTCOME[: details]".
    QString Outcome(const HostResult& result) const;

    enum class Source { File, Environment, DataFolder, None };

    CommandContext& m_context;
    QList<RpcEndpoint> m_endpoints;
    std::optional<QString> m_filePassword;   // the first line of --password-file
    QHash<QString, Source> m_sources;        // by endpoint, once Target has run
};

} // namespace kestrova::cli
