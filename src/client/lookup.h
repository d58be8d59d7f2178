#pragma once

// Where the BOINC client is installed and keeps its data, a client's GUI RPC
// password, and what kind of drive a path lies on. Free of Qt; every call
// asks the platform afresh and keeps nothing.

#include "platform/clientplatform.h"

#include <string>
#include <string_view>

namespace kestrova {

// Installer values are read into a buffer of this many bytes; a larger
// value counts as missing.
inline constexpr std::uint32_t kSetupValueBytes = 8192;

// Reads one of the installer's values (DATADIR, INSTALLDIR). Returns false
// and leaves `value` alone when it cannot be read.
bool GetBoincSetupValue(IClientPlatform& platform, std::u16string_view name, std::u16string& value);

// The installation folder, or an empty text.
std::u16string GetInstallDirectory(IClientPlatform& platform);

// The data folder; the installation folder when there is no data folder
// value at all; an empty text when neither is known.
std::u16string GetDataDirectory(IClientPlatform& platform);

enum class PasswordFileStatus {
    Read,
    Missing,      // nothing at that path
    Unreadable,   // not a regular file, refused, held elsewhere, or a read error
    Empty,        // no bytes at all
};

// The first line of the password file at `path`, without its line end
// (LF or CR LF), each byte one character; blanks and tabs stay. Of a
// longer line only the first 255 bytes, as the client reads its own
// gui_rpc_auth.cfg. `password` is set only when the result is Read.
PasswordFileStatus ReadPasswordFile(IClientPlatform& platform, std::u16string_view path, std::u16string& password);

// The first line of gui_rpc_auth.cfg in `folder` (which ends with its
// separator), as ReadPasswordFile reads it. False when the file is missing,
// cannot be opened or read, or is empty; `password` must not be used then.
bool ReadRpcPassword(IClientPlatform& platform, std::u16string_view folder, std::u16string& password);

// The drive kind of a full file path.
int ClassifyLocation(IClientPlatform& platform, std::u16string_view path);

} // namespace kestrova
