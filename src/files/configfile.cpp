#include "configfile.h"

#include "filehandle.h"
#include "statecopies.h"

#include "platform/savelock.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kestrova {

int FileResult::ExitStatus() const
{
    switch (outcome) {
    case FileOutcome::Written:
    case FileOutcome::Unchanged: return 0;
    case FileOutcome::Declined: return 1;
    case FileOutcome::Busy:
    case FileOutcome::Refused:
    case FileOutcome::Failed: break;
    }
    return 2;
}

QString FileResult::Message(const QString& verb, const QString& path) const
{
    QString text;
    if (!Done() && outcome != FileOutcome::Declined)
        text = QStringLiteral("Failed to %1 %2!\n%3").arg(verb, QDir::toNativeSeparators(path), error);
    if (!backup.isEmpty()) {
        if (!text.isEmpty())
            text += u'\n';
        text += verb == u"delete"
                    ? QStringLiteral("A copy of what it held is kept at %1.").arg(QDir::toNativeSeparators(backup))
                    : QStringLiteral("The old file did not load; a copy of it is kept at %1.")
                          .arg(QDir::toNativeSeparators(backup));
    }
    if (!note.isEmpty()) {
        if (!text.isEmpty())
            text += u'\n';
        text += note;
    }
    return text;
}

FileLayout FileLayout::System()
{
    FileLayout layout;
#ifndef Q_OS_WIN
    layout.packageFolder = QStringLiteral("/etc/boinc-client");
#endif
    // XDG_STATE_HOME where it is set, on Windows too (which the tests use);
    // else the platform's own place.
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!state.isEmpty() && QDir::isAbsolutePath(state)) {
        layout.stateFolder = state + QStringLiteral("/kestrova");
    } else {
#ifdef Q_OS_WIN
        layout.stateFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                           + QStringLiteral("/Kestrova");
#else
        layout.stateFolder = QDir::homePath() + QStringLiteral("/.local/state/kestrova");
#endif
    }
    return layout;
}

namespace {

FileResult Result(FileOutcome outcome, const QString& error = {})
{
    FileResult result;
    result.outcome = outcome;
    result.error = error;
    return result;
}

FileResult FromContent(const FileContent& content)
{
    return Result(content.state == FileContent::State::Refused ? FileOutcome::Refused : FileOutcome::Failed,
                  content.error);
}

QString BusyText(int waitMs)
{
    return QStringLiteral("Another Kestrova window or kestrova-cli has been saving it for over %1 seconds; nothing "
                          "was saved.")
        .arg(waitMs / 1000);
}

bool SameAs(const FileContent& now, const std::optional<QByteArray>& expected)
{
    if (!expected)
        return now.IsMissing();
    return now.IsRead() && now.bytes == *expected;
}

} // namespace

FileContent ReadConfigFile(const QString& path, qint64 limit, const FileLayout& layout)
{
    CFileHandle handle(path, layout);
    return handle.Read(limit);
}

FileResult SaveConfigFile(const QString& path, const SaveRequest& request, const FileLayout& layout)
{
    std::optional<FileContent> agreed;   // a change on disk the caller chose to replace
    for (;;) {
        CSaveLock lock = CSaveLock::Acquire(path.toStdU16String(), request.lockWaitMs);
        if (lock.Status() == CSaveLock::State::Busy)
            return Result(FileOutcome::Busy, BusyText(request.lockWaitMs));
        CFileHandle handle(path, layout);
        const FileContent now = handle.Read(kMaxConfigFileBytes, true);
        if (!now.IsRead() && !now.IsMissing())
            return FromContent(now);
        if (request.expected && !SameAs(now, *request.expected)
            && !(agreed && agreed->state == now.state && agreed->bytes == now.bytes)) {
            // Nobody else's save waits while the question is read; what is
            // on disk is looked at again once the lock is back.
            lock.Release();
            if (!request.confirmChange || !request.confirmChange(now))
                return Result(FileOutcome::Declined);
            agreed = now;
            continue;
        }
        const std::optional<std::string> text = request.text(now);
        if (!text)
            return Result(FileOutcome::Declined);
        if (now.IsRead() && !request.writeUnchanged && now.bytes.size() == qsizetype(text->size())
            && std::string_view(now.bytes.constData(), text->size()) == *text) {
            FileResult unchanged = Result(FileOutcome::Unchanged);
            unchanged.previous = now.bytes;
            return unchanged;
        }

        FileResult result;
        result.previous = now.Bytes();
        if (now.IsRead() && request.loadable && !request.loadable(now.bytes)) {
            QString error;
            result.backup = KeepBackup(layout.stateFolder, handle.ShownPath(), now.bytes, error);
            if (result.backup.isEmpty())
                return Result(FileOutcome::Failed,
                              QStringLiteral("The file does not load, and no copy of it could be kept (%1), so it "
                                             "was not replaced.")
                                  .arg(error));
        }
        if (lock.Status() == CSaveLock::State::Held)
            handle.RemoveLeftovers();
        QString error;
        QString note;
        const bool written = handle.Write(*text, error, note);
        result.outcome = written ? FileOutcome::Written : handle.WriteRefused() ? FileOutcome::Refused
                                                                                : FileOutcome::Failed;
        // A file that did not load may have been cut short by a save in
        // place; its recovery copy, if any, is behind what it now holds.
        if (written && !result.backup.isEmpty())
            QFile::remove(RecoveryCopyPath(layout.stateFolder, handle.ShownPath()));
        result.error = error;
        result.note = note;
        return result;
    }
}

FileResult SaveConfigText(const QString& path, const std::string& text, const FileLayout& layout)
{
    SaveRequest request;
    request.text = [&text](const FileContent&) { return std::optional<std::string>(text); };
    request.writeUnchanged = true;
    return SaveConfigFile(path, request, layout);
}

FileResult DeleteConfigFile(const QString& path, const FileLayout& layout)
{
    CSaveLock lock = CSaveLock::Acquire(path.toStdU16String());
    if (lock.Status() == CSaveLock::State::Busy)
        return Result(FileOutcome::Busy, BusyText(CSaveLock::kDefaultWaitMs));
    CFileHandle handle(path, layout);
    const FileContent now = handle.Read(kMaxConfigFileBytes, true);
    if (now.IsMissing())
        return Result(FileOutcome::Unchanged);
    if (!now.IsRead())
        return FromContent(now);
    FileResult result;
    result.previous = now.bytes;
    QString error;
    result.backup = KeepBackup(layout.stateFolder, handle.ShownPath(), now.bytes, error);
    if (result.backup.isEmpty())
        return Result(FileOutcome::Failed, QStringLiteral("No copy of it could be kept (%1), so it was not deleted.").arg(error));
    if (!handle.Remove(error)) {
        // Nothing was deleted: the copy would only be clutter.
        QFile::remove(result.backup);
        result.backup.clear();
        result.outcome = handle.WriteRefused() ? FileOutcome::Refused : FileOutcome::Failed;
        result.error = error;
        return result;
    }
    result.outcome = FileOutcome::Written;
    return result;
}

std::optional<RecoveryCopy> RecoveryCopyOf(const QString& path, const FileLayout& layout)
{
    CFileHandle handle(path, layout);
    const QString copy = RecoveryCopyPath(layout.stateFolder, handle.ShownPath());
    const QFileInfo info(copy);
    if (!info.isFile())
        return std::nullopt;
    return RecoveryCopy{copy, info.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
}

} // namespace kestrova
