#pragma once

// The options that name BOINC clients and their passwords, shared by the
// program and its GUI RPC module: --host, --password-file, and --password,
// which exists only to be refused with the reason.

#include "command.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace kestrova::cli {

// The environment variable that may hold the clients' GUI RPC password.
inline const QString kPasswordVariable = QStringLiteral("KESTROVA_RPC_PASSWORD");

inline const QCommandLineOption& HostOption()
{
    static const QCommandLineOption option(QStringLiteral("host"),
                                           QStringLiteral("A client's GUI RPC address: HOST or HOST:PORT (port 31416 "
                                                          "unless given; [ADDRESS]:PORT for IPv6)."),
                                           QStringLiteral("HOST[:PORT]"));
    return option;
}

inline const QCommandLineOption& PasswordFileOption()
{
    static const QCommandLineOption option(QStringLiteral("password-file"),
                                           QStringLiteral("Read the client's GUI RPC password from the first line "
                                                          "of FILE."),
                                           QStringLiteral("FILE"));
    return option;
}

// A file of clients, for the commands that talk to many: one a line,
// HOST[:PORT] and optionally the path of that client's password file.
inline const QCommandLineOption& HostListOption()
{
    static const QCommandLineOption option(QStringLiteral("hosts"),
                                           QStringLiteral("Clients from FILE, one a line: HOST[:PORT], optionally "
                                                          "followed by the path of that client's password file."),
                                           QStringLiteral("FILE"));
    return option;
}

// Never taken: it is there to say why, instead of "unknown option". It takes
// a value so that the password does not become an operand and show in an
// error message.
inline const QCommandLineOption& PasswordOption()
{
    static const QCommandLineOption option = [] {
        QCommandLineOption hidden({QStringLiteral("password"), QStringLiteral("passwd")},
                                  QStringLiteral("Refused: a password is never taken from the command line."),
                                  QStringLiteral("PASSWORD"));
        hidden.setFlags(QCommandLineOption::HiddenFromHelp);
        return hidden;
    }();
    return option;
}

inline QList<QCommandLineOption> ClientOptions()
{
    return {HostOption(), PasswordFileOption(), PasswordOption()};
}

// Whether --host or --password-file is on the command line.
inline bool ClientOptionsGiven(const QCommandLineParser& parser)
{
    return parser.isSet(HostOption()) || parser.isSet(PasswordFileOption());
}

// Whether --hosts is on the command line; false for a command without it.
inline bool HostListGiven(const QCommandLineParser& parser)
{
    return parser.optionNames().contains(HostListOption().names().constFirst());
}

inline QString PasswordHint()
{
    return QStringLiteral("use --password-file FILE or the environment variable %1").arg(kPasswordVariable);
}

// False, after saying why on `err`, when --password is on the command line.
inline bool RefusePasswordOption(const QCommandLineParser& parser, QTextStream& err)
{
    if (!parser.isSet(PasswordOption()))
        return true;
    err << QStringLiteral("A password is never taken from the command line, where every user of this computer can "
                          "read it in the process list: ")
        << PasswordHint() << QStringLiteral(".\n");
    return false;
}

// A paragraph for the help of the commands that talk to clients: where
// their passwords come from.
inline QString PasswordDetails()
{
    return QStringLiteral("The password of a client is the first line of --password-file FILE; else\n"
                          "the environment variable %1; else, for localhost and the\n"
                          "loopback addresses, the first line of gui_rpc_auth.cfg in the local\n"
                          "client's data folder; else none. It is never taken from the command line,\n"
                          "where every user of the computer can read it in the process list.\n")
        .arg(kPasswordVariable);
}

// A paragraph for the help of the commands that take --hosts.
inline QString HostListDetails()
{
    return QStringLiteral("--hosts FILE names clients one a line: HOST[:PORT], then, after white\n"
                          "space, the path of that client's own password file (relative to FILE's\n"
                          "folder), or nothing for the password above. A line never holds a password\n"
                          "itself. Empty lines and lines starting with # are passed over.\n");
}

} // namespace kestrova::cli
