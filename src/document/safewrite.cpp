#include "safewrite.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#ifdef Q_OS_UNIX
#include "rootpath.h"

#include <QRandomGenerator>

#include <fcntl.h>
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
SaveResult WriteInPlace(QFile& file, const std::string& bytes)
{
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

SaveResult WriteInPlace(const QString& path, const std::string& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        return {false, file.errorString()};
    return WriteInPlace(file, bytes);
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

// Root's save, which must not be steered by anyone else. The path is
// resolved one name at a time (rootpath.h), and the file is opened and
// replaced through the folder where that ended, never by its name again.
// Where a link on the way lies in a folder that another account may
// change, that account could point the link at any file; root then writes
// only to an existing regular file that the account may write itself, and
// never makes a new file at the link's end (think of /etc/nologin). Set-ID
// bits are not carried over to the new file.

QString ErrorText(int error)
{
    return qt_error_string(error);
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            if (count == 0)
                errno = ENOSPC;
            return false;
        }
        done += std::size_t(count);
    }
    return true;
}

// Writes `bytes` to a new file in `folder` and renames it to `name`; with
// `old`, the new file first takes its owner, group and mode. `created` is
// false when no file could be made in the folder at all.
SaveResult ReplaceInFolder(int folder, const std::string& name, const std::string& bytes, const struct stat* old,
                           bool& created)
{
    created = false;
    std::string temporary;
    CDescriptor file;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        temporary = '.' + name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36).toStdString();
        file = CDescriptor(openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  old ? 0600 : 0666));
        if (!file && errno != EEXIST)
            break;
    }
    if (!file)
        return {false, ErrorText(errno)};
    created = true;
    const bool written = (!old || (fchown(file.Get(), old->st_uid, old->st_gid) == 0 &&
                                   fchmod(file.Get(), old->st_mode & 01777) == 0)) &&
                         WriteAll(file.Get(), bytes) && fsync(file.Get()) == 0;
    const int error = errno;
    file = CDescriptor();
    if (written && renameat(folder, temporary.c_str(), folder, name.c_str()) == 0)
        return {true, {}};
    const int renameError = written ? errno : error;
    unlinkat(folder, temporary.c_str(), 0);
    return {false, ErrorText(renameError)};
}

SaveResult RefuseThroughLink(const RootPath& path, const QString& target)
{
    const QString who = path.links.Describe();
    return {false, QStringLiteral("%1 leads to %2, %3, and %4 may change a link on the way (%1 or a folder above "
                                  "it). As root, Kestrova writes through such a link only to an existing file that "
                                  "%4 may write as well, so that no one can point it at a file of root's.")
                       .arg(path.link, path.filePath, target, who)};
}

SaveResult WriteAsRoot(const QString& path, const std::string& bytes)
{
    RootPath resolved = ResolveRootPath(path);
    if (!resolved.error.isEmpty())
        return {false, resolved.error};
    const int folder = resolved.folder.Get();
    const char* name = resolved.name.c_str();
    bool created = false;

    // A look before opening keeps devices and FIFOs at the end of the path
    // from being opened at all; the look after opening is the one that counts.
    struct stat seen {};
    if (fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return {false, ErrorText(errno)};
        if (!resolved.links.Empty())
            return RefuseThroughLink(resolved, QStringLiteral("which does not exist"));
        return ReplaceInFolder(folder, resolved.name, bytes, nullptr, created);
    }
    if (!S_ISREG(seen.st_mode)) {
        if (!resolved.links.Empty())
            return RefuseThroughLink(resolved, QStringLiteral("which is not a regular file"));
        return {false, resolved.filePath + QStringLiteral(" is not a regular file")};
    }
    CDescriptor file(openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!file || fstat(file.Get(), &info) != 0)
        return {false, ErrorText(errno)};
    if (!S_ISREG(info.st_mode) || info.st_dev != seen.st_dev || info.st_ino != seen.st_ino)
        return {false, resolved.filePath + QStringLiteral(" was replaced while it was being saved")};
    if (!resolved.links.MayAllWrite(info))
        return RefuseThroughLink(resolved, QStringLiteral("which %1 may not write").arg(resolved.links.Describe()));

    SaveResult result = ReplaceInFolder(folder, resolved.name, bytes, &info, created);
    if (created)
        return result;
    // The folder takes no new file: into the file that was checked, where
    // whoever may change its entry could have written anyway.
    if (!resolved.entry.MayAllWrite(info))
        return result;
    CDescriptor writable(openat(folder, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat reopened {};
    if (!writable || fstat(writable.Get(), &reopened) != 0)
        return {false, ErrorText(errno)};
    if (reopened.st_dev != info.st_dev || reopened.st_ino != info.st_ino)
        return {false, resolved.filePath + QStringLiteral(" was replaced while it was being saved")};
    QFile inPlace;
    if (!inPlace.open(writable.Get(), QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return {false, inPlace.errorString()};
    return WriteInPlace(inPlace, bytes);
}
#endif

} // namespace

SaveResult WriteFileSafely(const QString& path, const std::string& bytes)
{
#ifdef Q_OS_UNIX
    if (geteuid() == 0)
        return WriteAsRoot(path, bytes);
#endif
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
