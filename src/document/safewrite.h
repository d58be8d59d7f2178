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
SaveResult WriteFileSafely(const QString& path, const std::string& bytes);

} // namespace kestrova
