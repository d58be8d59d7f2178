#pragma once

// Every read, save, create and delete of a file that the client reads
// (cc_config.xml, a project's app_config.xml) or that holds a password goes
// through here, for the window and kestrova-cli alike, so that each of them
// follows the same rules:
//
// - Only regular files are read, opened without waiting (a FIFO cannot
//   hold the program up) and never past a stated size (a link to
//   /dev/zero cannot fill the memory).
// - Run as root (POSIX), a path is followed one name at a time, and what
//   is read is the very file that is then replaced, as sudoedit does.
//   Where another account could have steered the path (a link in its
//   folder, as Debian's /var/lib/boinc-client/cc_config.xml is in the
//   boinc account's), root saves only a file that account may read and
//   write itself, and creates none, except the file the package
//   keeps in its own folder (FileLayout::packageFolder). A plain read takes
//   a file that account may read (the client's gui_rpc_auth.cfg, root:boinc
//   0640 on Debian).
// - A save holds the file's save lock (platform/savelock.h) from the read
//   to the rename, and asks the caller (a callback) before it replaces a
//   file that changed since the caller last saw it, with the lock let go
//   meanwhile.
// - A save writes a new file beside the old one and renames it over it.
//   Where that cannot be done (the folder takes no new file, as Debian's
//   /etc/boinc-client is for a member of the boinc group), it writes in
//   place after keeping a recovery copy of the old content in the user's
//   state folder; a later load of a file that does not parse offers it
//   (RecoveryCopyOf).
// - A replaced or created file keeps its owner, group and mode, or, made
//   by root in another account's folder, takes that account's.
// - The temporary files of saves that were killed are removed by the
//   next save of the file.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace kestrova {

// The largest file that is read: far above any configuration a person
// writes (a thousand GPUs' exclusions are a few hundred kilobytes).
inline constexpr qint64 kMaxConfigFileBytes = 64 * 1024 * 1024;

// What a read found.
struct FileContent
{
    enum class State {
        Read,      // `bytes` holds the file
        Missing,   // there is no file (the client then runs on its defaults)
        Refused,   // not read, for safety: not a regular file, too large, a path another account may steer
        Failed,    // the system refused (permissions, an I/O error)
    };
    State state = State::Missing;
    QByteArray bytes;
    QString error;   // why, for Refused and Failed: "PATH is not a regular file"

    bool IsRead() const { return state == State::Read; }
    bool IsMissing() const { return state == State::Missing; }
    // The bytes, or none where there is no file or it was not read.
    std::optional<QByteArray> Bytes() const { return IsRead() ? std::optional<QByteArray>(bytes) : std::nullopt; }
};

// What became of a save or delete.
enum class FileOutcome {
    Written,     // saved, created or deleted
    Unchanged,   // the file already held what would be written, or there was no file to delete
    Busy,        // another save held the file's lock for longer than the wait
    Declined,    // the caller (or the user, asked through it) chose not to go on
    Refused,     // not done, for safety (as for FileContent::State::Refused)
    Failed,      // the system refused, or the write failed; the old file is whole
};

struct FileResult
{
    FileOutcome outcome = FileOutcome::Failed;
    QString error;     // why, for Busy, Refused and Failed
    QString backup;    // where the old content was kept, when a save replaced a file that did not load, or a delete
    QString note;      // what else the user should know (a recovery copy that could not be removed)
    std::optional<QByteArray> previous;   // what the file held before (none: there was none), once it was read

    bool Done() const { return outcome == FileOutcome::Written || outcome == FileOutcome::Unchanged; }
    explicit operator bool() const { return Done(); }
    // kestrova-cli's exit status: 0 done, 1 declined, 2 busy, refused or failed.
    int ExitStatus() const;
    // One message for people: "Failed to save PATH!\nWHY" (verb "save" or
    // "delete"), with the backup's place where one was kept; empty when done
    // with nothing to say.
    QString Message(const QString& verb, const QString& path) const;
};

// Where the files of the installed client's package live. The defaults are
// this system's; tests name folders of their own.
struct FileLayout
{
    // Debian's boinc-client keeps cc_config.xml in /etc/boinc-client and
    // links it from the data folder: root may (re)create the file there
    // through that link, with the owner of the folder that holds the link.
    QString packageFolder;
    // The user's state folder, which holds recovery copies and backups
    // (XDG_STATE_HOME/kestrova, else ~/.local/state/kestrova; on Windows the
    // local application data folder).
    QString stateFolder;

    static FileLayout System();
};

// Reads the file at `path` whole, up to `limit` bytes.
FileContent ReadConfigFile(const QString& path, qint64 limit = kMaxConfigFileBytes,
                           const FileLayout& layout = FileLayout::System());

// What a save is to write, worked out from what is on disk while the lock
// is held.
struct SaveRequest
{
    // The text to write, given what the file holds now (none when there is
    // no file). None: the caller does not go on (it said why itself), and
    // the save is Declined.
    std::function<std::optional<std::string>(const FileContent& now)> text;
    // The file as the caller last saw it (none: it did not exist). When
    // set and the file differs now, `confirmChange` is asked, without the
    // lock; no, and the save is Declined. Not set: nothing is asked.
    std::optional<std::optional<QByteArray>> expected;
    std::function<bool(const FileContent& now)> confirmChange;
    // Whether the caller could load the old content; one it could not is
    // kept as a backup before it is replaced (FileResult::backup). Not set:
    // no backup.
    std::function<bool(const QByteArray& old)> loadable;
    // Write even when the file already holds the text (a window's save
    // always writes); otherwise such a save is Unchanged and writes nothing.
    bool writeUnchanged = false;
    int lockWaitMs = 10000;
};

FileResult SaveConfigFile(const QString& path, const SaveRequest& request,
                          const FileLayout& layout = FileLayout::System());

// Writes `text` to `path` as a save does, without a question.
FileResult SaveConfigText(const QString& path, const std::string& text, const FileLayout& layout = FileLayout::System());

// Removes the file the client reads at `path`: through a link, the file the
// link leads to, and the link stays (Debian's layout is left as the package
// made it, and a later save puts the file back in its place). A copy of
// what it held is kept as a backup (FileResult::backup).
FileResult DeleteConfigFile(const QString& path, const FileLayout& layout = FileLayout::System());

// A recovery copy that a save writing in place kept of `path` and did not
// get to remove (it was killed, or the system stopped): where it is and
// when it was made. None when there is none.
struct RecoveryCopy
{
    QString path;
    QString made;   // "yyyy-MM-dd HH:mm:ss"
};
std::optional<RecoveryCopy> RecoveryCopyOf(const QString& path, const FileLayout& layout = FileLayout::System());

} // namespace kestrova
