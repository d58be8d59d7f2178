// The POSIX side of filehandle.h.
#include "filehandle.h"

#ifndef _WIN32

#include "rootpath.h"
#include "statecopies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova {

namespace {

// What a save names its new file while it writes it; the next save of the
// file removes such names left by a save that was killed.
std::string TemporaryPrefix(const std::string& name)
{
    return '.' + name + ".kestrova-";
}

QString ErrorText(int error)
{
    return qt_error_string(error);
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = write(fd, data + done, size - done);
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

// Empties the open file and writes `size` bytes into it, then to the disk.
bool Rewrite(int fd, const char* data, std::size_t size)
{
    return ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, data, size) && fsync(fd) == 0;
}

// The owner, group and mode a new file is given; none: the process's own,
// with the mode its umask leaves of 0666.
struct Ownership
{
    bool set = false;
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
};

} // namespace

struct CFileHandle::Data
{
    QString path;
    FileLayout layout;
    bool root = geteuid() == 0;
    RootPath where;
    bool read = false;         // Read found a file or its absence
    bool exists = false;
    struct stat info {};       // the file Read read
    QByteArray old;            // what it held

    // The entry as it is now, compared with what Read found: false with
    // `error` set when another file took its place meanwhile.
    bool Unchanged(QString& error) const
    {
        struct stat now {};
        const bool there = fstatat(where.folder.Get(), where.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
        if (there == exists && (!there || SameFile(now, info)))
            return true;
        if (!there && errno != ENOENT) {
            error = ErrorText(errno);
            return false;
        }
        error = where.filePath + QStringLiteral(" was replaced while it was being saved");
        return false;
    }

    // The file in messages: as reached, and as named where a link led
    // elsewhere ("/var/lib/x (which leads to /dev/zero)").
    QString Named() const
    {
        const QString given = QDir::cleanPath(QDir::current().absoluteFilePath(path));
        return given == where.filePath ? where.filePath
                                       : QStringLiteral("%1 (which leads to %2)").arg(given, where.filePath);
    }

    // Why root may not go through a path another account steers to `what`.
    QString ThroughLink(const QString& what) const
    {
        const QString who = where.links.Describe();
        return QStringLiteral("%1 leads to %2, %3, and %4 may change a link on the way (%1 or a folder above it). As "
                              "root, Kestrova reads through such a link only a file that %4 may read, and writes only "
                              "an existing file that %4 may read and write, so that no one can point it at a file of "
                              "root's.")
            .arg(where.link, where.filePath, what, who);
    }

    // As root: whether the file Read opened may be read (and, for a save,
    // replaced), given who could have steered the path to it: only where
    // they may do the same themselves. Empty when so.
    QString RootRefusal(bool forWriting) const
    {
        const auto may = [&](const Controllers& who) {
            return who.MayAllRead(info) && (!forWriting || who.MayAllWrite(info));
        };
        const QString rights = forWriting ? QStringLiteral("read and write") : QStringLiteral("read");
        if (!where.links.Empty() && !may(where.links))
            return ThroughLink(QStringLiteral("which %1 may not %2").arg(where.links.Describe(), rights));
        // A name in another account's folder can be a hard link that the
        // account made to a file of root's.
        if (info.st_nlink > 1 && !where.entry.Empty() && !may(where.entry))
            return QStringLiteral("%1 is a hard link in a folder that %2 may change, to a file that %2 may not %3. "
                                  "As root, Kestrova does not %3 such a file.")
                .arg(where.filePath, where.entry.Describe(), rights);
        return {};
    }

    // What a file made by this save is given. False with `error` set when
    // root may not make one here.
    bool NewOwnership(Ownership& out, QString& error) const
    {
        if (exists) {
            out = {true, info.st_uid, info.st_gid, mode_t(info.st_mode & (root ? 01777 : 07777))};
            return true;
        }
        if (!root)
            return true;
        if (!where.links.Empty()) {
            // Only the file the package keeps in its own folder, where no
            // one but root chooses what lies: the link then is the package's.
            const QString packaged = QDir(layout.packageFolder).filePath(QFile::decodeName(where.name.c_str()));
            if (layout.packageFolder.isEmpty() || where.filePath != packaged || !where.entry.Empty()) {
                error = ThroughLink(QStringLiteral("which does not exist"));
                return false;
            }
            // As the package makes it: the data folder's account's, 0664.
            out = {true, where.linkFolder.st_uid, where.linkFolder.st_gid, 0664};
            return true;
        }
        struct stat folder {};
        if (fstat(where.folder.Get(), &folder) != 0) {
            error = ErrorText(errno);
            return false;
        }
        // In another account's folder (the client's data folder, a project
        // folder): that account's, so that the client may write it too.
        if (folder.st_uid != 0)
            out = {true, folder.st_uid, folder.st_gid, mode_t(0644 | (folder.st_mode & S_IWGRP))};
        else
            out = {true, 0, 0, 0644};
        return true;
    }

    // Writes `text` to a new file in the folder and renames it over the
    // entry. `created` is false when the folder took no new file.
    bool Replace(const std::string& text, const Ownership& owner, bool& created, QString& error) const
    {
        created = false;
        std::string temporary;
        CDescriptor file;
        for (int attempt = 0; attempt < 100 && !file; ++attempt) {
            temporary = TemporaryPrefix(where.name)
                      + QByteArray::number(QRandomGenerator::global()->generate(), 36).rightJustified(7, '0').toStdString();
            file = CDescriptor(openat(where.folder.Get(), temporary.c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, owner.set ? 0600 : 0666));
            if (!file && errno != EEXIST)
                break;
        }
        if (!file) {
            error = ErrorText(errno);
            return false;
        }
        created = true;
        bool written = true;
        if (owner.set) {
            struct stat made {};
            written = fstat(file.Get(), &made) == 0;
            if (written && (made.st_uid != owner.uid || made.st_gid != owner.gid)
                && fchown(file.Get(), owner.uid, owner.gid) != 0) {
                // Not ours to give away: the old file is written in place.
                unlinkat(where.folder.Get(), temporary.c_str(), 0);
                created = false;
                error = ErrorText(errno);
                return false;
            }
            // After the change of owner, which may clear the set-ID bits.
            written = written && fchmod(file.Get(), owner.mode) == 0;
        }
        written = written && WriteAll(file.Get(), text.data(), text.size()) && fsync(file.Get()) == 0;
        int failure = errno;
        file = CDescriptor();
        if (written && Unchanged(error)) {
            if (renameat(where.folder.Get(), temporary.c_str(), where.folder.Get(), where.name.c_str()) == 0)
                return true;
            failure = errno;
            error = ErrorText(failure);
        } else if (!written) {
            error = ErrorText(failure);
        }
        unlinkat(where.folder.Get(), temporary.c_str(), 0);
        return false;
    }

    // Writes into the file itself, after keeping a recovery copy of what
    // it holds: a write cut short leaves the old content there.
    bool WriteInPlace(const std::string& text, QString& error, QString& note) const
    {
        const QString copy = RecoveryCopyPath(layout.stateFolder, where.filePath);
        QString copyError;
        // A copy left by an earlier save that was cut short may be the last
        // whole content there is: it goes to the backups, not away.
        if (!KeepEarlierRecoveryCopy(layout.stateFolder, copy, where.filePath, copyError) || !WriteStateCopy(copy, old, copyError)) {
            error = QStringLiteral("%1 can only be written in place, and no recovery copy of it could be kept first "
                                   "(%2), so it was not written.")
                        .arg(where.filePath, copyError);
            return false;
        }
        CDescriptor file(openat(where.folder.Get(), where.name.c_str(),
                                O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        if (!file || fstat(file.Get(), &opened) != 0) {
            error = ErrorText(errno);
            QFile::remove(copy);
            return false;
        }
        if (!SameFile(opened, info)) {
            error = where.filePath + QStringLiteral(" was replaced while it was being saved");
            QFile::remove(copy);
            return false;
        }
        if (!Rewrite(file.Get(), text.data(), text.size())) {
            error = ErrorText(errno);
            if (Rewrite(file.Get(), old.constData(), std::size_t(old.size()))) {
                error += QStringLiteral("; the previous content was put back");
                QFile::remove(copy);
            } else {
                error += QStringLiteral("; the previous content could not be put back, the file is incomplete. A "
                                        "copy of it is kept at %1.")
                             .arg(copy);
            }
            return false;
        }
        if (!QFile::remove(copy))
            note = QStringLiteral("The recovery copy %1 could not be removed; remove it by hand.").arg(copy);
        return true;
    }
};

CFileHandle::CFileHandle(const QString& path, const FileLayout& layout)
    : d(std::make_unique<Data>())
{
    d->path = path;
    d->layout = layout;
    d->where = ResolveRootPath(path);
}

CFileHandle::~CFileHandle() = default;

QString CFileHandle::ShownPath() const
{
    if (d->where.error.isEmpty())
        return d->where.filePath;
    return QDir::cleanPath(QDir::current().absoluteFilePath(d->path));
}

FileContent CFileHandle::Read(qint64 limit, bool forWriting)
{
    FileContent content;
    const auto fail = [&](FileContent::State state, const QString& error) {
        content.state = state;
        content.error = error;
        return content;
    };
    d->read = false;
    d->exists = false;
    d->old.clear();
    const RootPath& where = d->where;
    if (!where.error.isEmpty())
        return fail(FileContent::State::Failed, where.error);

    // A look before opening keeps devices and FIFOs from being opened at
    // all; the look at what was opened is the one that counts.
    struct stat seen {};
    if (fstatat(where.folder.Get(), where.name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return fail(FileContent::State::Failed, where.filePath + QStringLiteral(": ") + ErrorText(errno));
        d->read = true;
        return fail(FileContent::State::Missing, {});
    }
    const auto notRegular = [&] {
        if (d->root && !where.links.Empty())
            return d->ThroughLink(QStringLiteral("which is not a regular file"));
        return d->Named() + QStringLiteral(" is not a regular file");
    };
    if (!S_ISREG(seen.st_mode))
        return fail(FileContent::State::Refused, notRegular());
    CDescriptor file(openat(where.folder.Get(), where.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file || fstat(file.Get(), &d->info) != 0)
        return fail(FileContent::State::Failed, where.filePath + QStringLiteral(": ") + ErrorText(errno));
    if (!S_ISREG(d->info.st_mode))
        return fail(FileContent::State::Refused, notRegular());
    if (!SameFile(d->info, seen))
        return fail(FileContent::State::Failed, where.filePath + QStringLiteral(" was replaced while it was being read"));
    if (d->root) {
        if (const QString refusal = d->RootRefusal(forWriting); !refusal.isEmpty())
            return fail(FileContent::State::Refused, refusal);
    }
    const auto tooLarge = [&] {
        return QStringLiteral("%1 is larger than %2 MB; it is not read").arg(d->Named()).arg(limit / (1024 * 1024.0), 0, 'g', 3);
    };
    if (d->info.st_size > limit)
        return fail(FileContent::State::Refused, tooLarge());
    // The size may grow while the file is read: never past the limit.
    QByteArray bytes(qsizetype(d->info.st_size) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done > limit)
                return fail(FileContent::State::Refused, tooLarge());
            bytes.resize(qsizetype(std::min<qint64>(limit + 1, qint64(bytes.size()) * 2 + 4096)));
        }
        const ssize_t count = read(file.Get(), bytes.data() + done, std::size_t(bytes.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return fail(FileContent::State::Failed, where.filePath + QStringLiteral(": ") + ErrorText(errno));
        if (count == 0)
            break;
        done += count;
    }
    if (done > limit)
        return fail(FileContent::State::Refused, tooLarge());
    bytes.truncate(done);
    d->read = true;
    d->exists = true;
    d->old = bytes;
    content.state = FileContent::State::Read;
    content.bytes = std::move(bytes);
    return content;
}

void CFileHandle::RemoveLeftovers()
{
    if (!d->where.error.isEmpty())
        return;
    const int fd = openat(d->where.folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* folder = fdopendir(fd);
    if (!folder) {
        close(fd);
        return;
    }
    const std::string prefix = TemporaryPrefix(d->where.name);
    const uid_t self = geteuid();
    while (const dirent* entry = readdir(folder)) {
        const std::string_view name(entry->d_name);
        if (!name.starts_with(prefix) || name.size() != prefix.size() + 7)
            continue;
        struct stat info {};
        if (fstatat(dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)
            && (self == 0 || info.st_uid == self))
            unlinkat(dirfd(folder), entry->d_name, 0);
    }
    closedir(folder);
}

bool CFileHandle::Write(const std::string& text, QString& error, QString& note)
{
    m_refused = false;
    if (!d->where.error.isEmpty()) {
        error = d->where.error;
        return false;
    }
    if (!d->read) {
        error = d->where.filePath + QStringLiteral(" was not read before it was written");
        return false;
    }
    Ownership owner;
    if (!d->NewOwnership(owner, error)) {
        m_refused = true;
        return false;
    }
    if (!d->Unchanged(error))
        return false;
    bool created = false;
    if (d->Replace(text, owner, created, error))
        return true;
    if (created || !d->exists)
        return false;
    // The folder takes no new file, or the new one could not be given the
    // old one's owner: into the file itself. As root, only where whoever
    // may change its entry could have written it anyway.
    if (d->root && !d->where.entry.Empty() && !d->where.entry.MayAllWrite(d->info))
        return false;
    return d->WriteInPlace(text, error, note);
}

bool CFileHandle::Remove(QString& error)
{
    m_refused = false;
    if (!d->where.error.isEmpty()) {
        error = d->where.error;
        return false;
    }
    if (!d->read || !d->exists) {
        error = d->where.filePath + QStringLiteral(" was not read before it was removed");
        return false;
    }
    if (!d->Unchanged(error))
        return false;
    if (unlinkat(d->where.folder.Get(), d->where.name.c_str(), 0) != 0) {
        const int failure = errno;
        error = ErrorText(failure);
        if (failure == EACCES || failure == EPERM)
            error += QStringLiteral(": only who may change the folder %1 may remove a file in it")
                         .arg(QFileInfo(d->where.filePath).path());
        return false;
    }
    return true;
}

} // namespace kestrova

#endif
