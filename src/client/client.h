#pragma once

#include "client/lookup.h"
#include "document/configdocument.h"

#include <QString>

#include <functional>
#include <optional>

namespace kestrova {

class IClientPlatform;

// What the rest of the program needs of the client installed on this
// machine, answered by the real operating system.

// The client's data folder, ending with the path separator, or an empty
// text when it is not known.
QString GetDataDirectory();

// A GUI RPC password read from a file the way the client reads its
// gui_rpc_auth.cfg: the first line with white space at both ends trimmed.
// Its bytes are taken as UTF-8, as the GUI RPC client sends a password.
struct PasswordFile
{
    PasswordFileStatus status = PasswordFileStatus::Missing;
    QString password;   // when Read; an empty one is a client without a password
};

PasswordFile ReadPasswordFile(const QString& path);
PasswordFile ReadPasswordFile(const QString& path, IClientPlatform& platform);

// What to say, as ssh does of a private key, when a password file may be
// read by users besides its owner and group ("WARNING: password file FILE
// is readable by other users (mode 0644); ..."): its mode lets them, and
// they may pass through every folder above it. Empty when they may not or
// it cannot be looked at, and on Windows, whose access lists are not judged.
QString PasswordFileWarning(const QString& path);

// The GUI RPC password in the gui_rpc_auth.cfg of `folder` (which ends with
// its separator), as ReadPasswordFile reads it: the client strips the white
// space around its password too. None when the file is missing, empty or
// cannot be read.
std::optional<QString> ReadRpcPasswordText(const QString& folder);
std::optional<QString> ReadRpcPasswordText(const QString& folder, IClientPlatform& platform);

// What is left to do once the apply step has looked at a saved file.
struct ApplyRequest
{
    enum class Kind {
        None,     // no client uses the file
        Local,    // this machine's client: `launch` starts boinccmd --read_cc_config
        Remote,   // the client on the server `host`: ask it over GUI RPC with `password`
    };
    Kind kind = Kind::None;
    // Local: starts the tool without waiting; whether it started.
    std::function<bool()> launch;
    QString host;
    quint16 port = 31416;   // the default GUI RPC port: a share names none
    QString password;
    // Remote: what to tell the user once the client has been asked (the
    // file's path, and where to look when the client did not take it).
    QString information;
};

// Looks at where `loadedPath` lies (see PlanApply) and reports a password
// file that cannot be read, or a missing tool, to `owner`. Launches
// nothing: a Local request's `launch` does that.
ApplyRequest PlanApplyConfiguration(const QString& loadedPath, const MessageOwner& owner);
ApplyRequest PlanApplyConfiguration(const QString& loadedPath, const MessageOwner& owner, IClientPlatform& platform);

// The same, launching boinccmd at once for the local client. A Remote
// request is left to the caller.
ApplyRequest ApplyConfiguration(const QString& loadedPath, const MessageOwner& owner);
ApplyRequest ApplyConfiguration(const QString& loadedPath, const MessageOwner& owner, IClientPlatform& platform);

} // namespace kestrova
