#pragma once

#include <QString>

#include <string>

namespace kestrova {

struct SaveResult
{
    bool written = false;
    QString error;   // why not, when not written
    explicit operator bool() const { return written; }
};

// Writes `bytes` to the file at `path`, creating it or replacing what it
// held. A file that is replaced keeps its owner, group and mode, and a
// symbolic link keeps pointing to its target. The previous file stays whole
// when the write fails; where it has to be written in place (the folder
// takes no new file, or we may not hand a new one to the file's owner), its
// old content is put back, and the error says whether that worked.
//
// Run as root (POSIX), the path is resolved one name at a time and the file
// replaced through the folder it ends in, so that no link changed meanwhile
// can steer the write. Where a link on the path lies in a folder that
// another account may change (not root's, or writable by a group or by all
// without the sticky bit), that account chooses where the link leads: the
// save then goes only to an existing regular file that the account may
// write itself, and otherwise is refused with the link and its target
// named. Debian's link from /var/lib/boinc-client/ to the boinc group's
// file in /etc/boinc-client/ stays writable. The new file of a root save
// carries no set-ID bits.
SaveResult WriteFileSafely(const QString& path, const std::string& bytes);

} // namespace kestrova
