#include "safewrite.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kestrova {

namespace {

// Empties an open file and writes `size` bytes into it; on a short write
// `error` says why.
bool Rewrite(QFile& file, const char* data, qint64 size, QString& error)
{
    if (!file.resize(0) || !file.seek(0)) {
        error = file.errorString();
        return false;
    }
    // A short write sets no error on the file when part of the text went
    // out; errno still tells why the rest did not.
    errno = 0;
    if (file.write(data, size) != size) {
        error = errno ? qt_error_string(errno) : file.errorString();
        return false;
    }
    return true;
}

// Writes into the existing file itself, which keeps everything that belongs
// to it: owner, group, mode, links. A failed write cannot be undone by a
// rename here, so the old content is read first and put back.
SaveResult WriteInPlace(const QString& path, const std::string& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        return {false, file.errorString()};
    const QByteArray old = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {false, file.errorString()};

    QString error;
    if (Rewrite(file, bytes.data(), qint64(bytes.size()), error))
        return {true, {}};
    QString ignored;
    if (Rewrite(file, old.constData(), old.size(), ignored))
        return {false, error + QStringLiteral("; the previous content was put back")};
    return {false, error + QStringLiteral("; the previous content could not be put back, the file is incomplete")};
}

#ifdef Q_OS_UNIX
// Gives the new file open at `fd` the owner, group and mode of the file at
// `path` that it is to replace. False when that is not allowed (we are
// neither root nor the owner, or not in its group).
bool TakeOverOwnership(const QString& path, int fd)
{
    struct stat old {};
    struct stat created {};
    if (stat(QFile::encodeName(path).constData(), &old) != 0)
        return true;   // nothing is replaced: the file is ours
    if (fstat(fd, &created) != 0)
        return false;
    if ((created.st_uid != old.st_uid || created.st_gid != old.st_gid) && fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    // After the change of owner, which may clear the set-ID bits; this also
    // keeps the bits that QSaveFile's copy of the permissions leaves out.
    return fchmod(fd, old.st_mode & 07777) == 0;
}
#endif

} // namespace

SaveResult WriteFileSafely(const QString& path, const std::string& bytes)
{
    // Write beside the target and rename over it, so that a failed write
    // leaves the old file whole. Where the folder takes no new file, or the
    // new one could not get the old one's owner and group, write in place.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    // Unbuffered, so that a short write (a full disk, a size limit) shows in
    // the count that write() returns: a buffered QSaveFile reports success
    // at commit even when the flush wrote only part of the text.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (QFileInfo(path).isFile())
            return WriteInPlace(path, bytes);
        return {false, file.errorString()};
    }
#ifdef Q_OS_UNIX
    if (!TakeOverOwnership(path, file.handle())) {
        file.cancelWriting();
        return WriteInPlace(path, bytes);
    }
#endif
    if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
        const QString error = qt_error_string(errno);
        file.cancelWriting();
        return {false, error};
    }
    if (!file.commit())
        return {false, file.errorString()};
    return {true, {}};
}

} // namespace kestrova
