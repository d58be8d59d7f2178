#pragma once

// One file as configfile.cpp reads, replaces and removes it: the same
// object for all three. POSIX (filehandle_posix.cpp): the path is resolved
// one name at a time when the handle is made, and every step works through
// the folder where that ended; Windows (filehandle_win.cpp): by name, as
// the system offers nothing else that a user may rely on.

#include "configfile.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>

namespace kestrova {

class CFileHandle
{
public:
    CFileHandle(const QString& path, const FileLayout& layout);
    ~CFileHandle();
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;

    // Opens the file without waiting and reads it whole, at most `limit`
    // bytes; what Write and Remove then act on. `forWriting`: as root, a
    // file reached through a path another account may steer is read only
    // where that account may also write it, as for a save.
    FileContent Read(qint64 limit, bool forWriting = false);
    // The file as reached (through links: their end), absolute: its name
    // in messages and in the state folder's copies.
    QString ShownPath() const;
    // Removes what saves of this file that were killed left beside it.
    void RemoveLeftovers();
    // Replaces the file that Read read (or makes it, where there was none)
    // with `text`. False with `error` set when nothing was written, or when
    // a write in place failed and its old content was put back. `note`
    // tells what else a person should know.
    bool Write(const std::string& text, QString& error, QString& note);
    // Removes the file that Read read.
    bool Remove(QString& error);
    // Whether the last Write or Remove was refused for safety rather than
    // failed.
    bool WriteRefused() const { return m_refused; }

private:
    struct Data;
    std::unique_ptr<Data> d;
    bool m_refused = false;
};

} // namespace kestrova
