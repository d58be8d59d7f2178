#pragma once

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

// Tells the BOINC client that uses the file at `loadedPath` to re-read its
// configuration, by launching boinccmd; messages go to `owner`.
void ApplyConfiguration(const QString& loadedPath, const MessageOwner& owner);

// The same, asking `platform` instead of the operating system.
void ApplyConfiguration(const QString& loadedPath, const MessageOwner& owner, IClientPlatform& platform);

// The password in a password file such as a client's gui_rpc_auth.cfg:
// its first line as UTF-8, white space at both ends removed as the client
// does. No value when the file is missing, cannot be read or its first
// line is empty.
std::optional<QString> ReadPasswordFile(const QString& path);

} // namespace kestrova
