// The Windows side of filehandle.h: by name, through Qt, which opens files
// by their wide names.
#include "filehandle.h"

#ifdef _WIN32

#include "statecopies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kestrova {

// What one Read leaves for the Write that follows it. `read` is set when the content was read or
// the file was found missing, `exists` tells those two apart, and `old` holds the bytes that a
// write in place copies first and puts back when it fails.
struct CFileHandle::Data
{
    QString path;
    FileLayout layout;
    bool read = false;
    bool exists = false;
    QByteArray old;
};

CFileHandle::CFileHandle(const QString& path, const FileLayout& layout)
    : d(std::make_unique<Data>())
{
    d->path = path;
    d->layout = layout;
}

CFileHandle::~CFileHandle() = default;

// The canonical path is empty for a file that does not exist, hence the cleaned absolute path
// instead. Write names the recovery copy after this result, so a file reached through a link and
// by its own name gets the same copy.
QString CFileHandle::ShownPath() const
{
    const QFileInfo info(d->path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

FileContent CFileHandle::Read(qint64 limit, bool forWriting)
{
    Q_UNUSED(forWriting);
    FileContent content;
    // Cleared before anything can fail, so that a failed Read after a good one leaves Write
    // refusing instead of working from old bytes.
    d->read = false;
    d->exists = false;
    d->old.clear();
    const QFileInfo info(d->path);
    const QString shown = QDir::toNativeSeparators(d->path);
    // A link whose target is gone fails exists() too. It must not count as missing, which would
    // let Write go ahead, so it passes on to the isFile() test and is refused there.
    if (!info.exists() && !info.isSymLink()) {
        d->read = true;
        content.state = FileContent::State::Missing;
        return content;
    }
    content.state = FileContent::State::Refused;
    if (!info.isFile()) {
        content.error = shown + QStringLiteral(" is not a regular file");
        return content;
    }
    const QString tooLarge = QStringLiteral("%1 is larger than %2 MB; it is not read").arg(shown).arg(limit / (1024 * 1024.0), 0, 'g', 3);
    QFile file(d->path);
    if (!file.open(QIODevice::ReadOnly)) {
        content.state = FileContent::State::Failed;
        content.error = shown + QStringLiteral(": ") + file.errorString();
        return content;
    }
    if (file.size() > limit) {
        content.error = tooLarge;
        return content;
    }
    // One byte more than the limit is asked for, so that a file that grew after the size test
    // still shows: with a limit of 100, a result of 101 bytes is refused below and one of 100 is
    // accepted.
    QByteArray bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError) {
        content.state = FileContent::State::Failed;
        content.error = shown + QStringLiteral(": ") + file.errorString();
        return content;
    }
    if (bytes.size() > limit) {
        content.error = tooLarge;
        return content;
    }
    d->read = true;
    d->exists = true;
    d->old = bytes;
    content.state = FileContent::State::Read;
    content.bytes = std::move(bytes);
    return content;
}

void CFileHandle::RemoveLeftovers()
{
    // QSaveFile's temporary names cannot be told from a user's files.
}

// Replaces the file through a temporary one where the folder allows it. Once that temporary file
// is open, a failed write or commit ends the save with the old file untouched; writing in place is
// tried when it cannot be opened at all, and then for a file that Read found.
bool CFileHandle::Write(const std::string& text, QString& error, QString& note)
{
    m_refused = false;
    if (!d->read) {
        error = QDir::toNativeSeparators(d->path) + QStringLiteral(" was not read before it was written");
        return false;
    }
    QSaveFile file(d->path);
    file.setDirectWriteFallback(false);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
            error = file.errorString();
            file.cancelWriting();
            return false;
        }
        if (file.commit())
            return true;
        error = file.errorString();
        return false;
    }
    error = file.errorString();
    if (!d->exists)
        return false;
    // The folder takes no new file: in place, after a recovery copy.
    const QString copy = RecoveryCopyPath(d->layout.stateFolder, ShownPath());
    QString copyError;
    // The order matters: an earlier copy moves to the backups before the new one takes its name,
    // and if that move fails, || stops before WriteStateCopy could replace it.
    if (!KeepEarlierRecoveryCopy(d->layout.stateFolder, copy, ShownPath(), copyError) || !WriteStateCopy(copy, d->old, copyError)) {
        error = QStringLiteral("%1 can only be written in place, and no recovery copy of it could be kept first (%2), "
                               "so it was not written.")
                    .arg(QDir::toNativeSeparators(d->path), copyError);
        return false;
    }
    QFile inPlace(d->path);
    // ReadWrite does not truncate on opening and ExistingOnly creates nothing, so a failure here
    // leaves the content as it was and the new copy can go.
    if (!inPlace.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered)) {
        error = inPlace.errorString();
        QFile::remove(copy);
        return false;
    }
    // Used for the new text and again for putting the old content back. The && chain stops at the
    // first step that fails, possibly with the file already emptied.
    const auto rewrite = [&inPlace](const char* data, qint64 size) {
        return inPlace.resize(0) && inPlace.seek(0) && inPlace.write(data, size) == size && inPlace.flush();
    };
    if (!rewrite(text.data(), qint64(text.size()))) {
        // Taken before the old content is written back, since that uses the same QFile and could
        // change its error text.
        error = inPlace.errorString();
        if (rewrite(d->old.constData(), d->old.size())) {
            error += QStringLiteral("; the previous content was put back");
            QFile::remove(copy);
        } else {
            error += QStringLiteral("; the previous content could not be put back, the file is incomplete. A copy of "
                                    "it is kept at %1.")
                         .arg(QDir::toNativeSeparators(copy));
        }
        return false;
    }
    // The new content is in place by now, so a copy that stays behind is a note to the user and
    // not a failed save.
    if (!QFile::remove(copy))
        note = QStringLiteral("The recovery copy %1 could not be removed; remove it by hand.").arg(QDir::toNativeSeparators(copy));
    return true;
}

bool CFileHandle::Remove(QString& error)
{
    m_refused = false;
    QFile file(d->path);
    if (file.remove())
        return true;
    error = file.errorString();
    return false;
}

} // namespace kestrova

#endif
