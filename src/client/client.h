#pragma once

#include "client/lookup.h"
#include "document/configdocument.h"

#include <QString>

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

// Tells the BOINC client that uses the file at `loadedPath` to re-read its
// configuration, by launching boinccmd; messages go to `owner`.
void ApplyConfiguration(const QString& loadedPath, const MessageOwner& owner);

// The same, asking `platform` instead of the operating system.
void ApplyConfiguration(const QString& loadedPath, const MessageOwner& owner, IClientPlatform& platform);

} // namespace kestrova
