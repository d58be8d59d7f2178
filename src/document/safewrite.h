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
// held. The previous file stays whole when the write fails; a symbolic link
// keeps pointing to its target.
SaveResult WriteFileSafely(const QString& path, const std::string& bytes);

} // namespace kestrova
