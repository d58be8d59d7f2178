#pragma once

#include <QString>

namespace kestrova {

// How a platform writes paths: Windows separates with '\' (and also takes
// '/'), POSIX systems with '/' only.
enum class PathStyle { Posix, Windows };

#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::Posix;
#endif

// A path that comes from Qt (its file dialogs, the stored recent list) as
// the platform writes it. Qt hands out '/' on Windows too: C:/x/cc_config.xml
// becomes C:\x\cc_config.xml and //server/share/x becomes \\server\share\x.
// POSIX paths are left as they are ('\' is a character of a name there).
QString NativePath(const QString& path, PathStyle style = kNativePathStyle);

// The folder that holds `path`: everything before its last separator, or
// the root itself (/, C:\) when that is all there is; empty for a bare name.
QString FolderOf(const QString& path, PathStyle style = kNativePathStyle);

} // namespace kestrova
