#pragma once

// Copies of a configuration file that a save or delete keeps in the user's
// state folder (FileLayout::stateFolder), readable by the user alone:
//
// - recovery/: the old content of a file that a save is about to write in
//   place, removed once the write is whole; one left behind means the save
//   was cut short, and the file may be too. One name per file saved.
// - backups/: the old content of a file replaced although it did not load,
//   or deleted; kept, one new name each time.

#include <QByteArray>
#include <QString>

namespace kestrova {

// The recovery copy's name for the file at `path` (an absolute path).
QString RecoveryCopyPath(const QString& stateFolder, const QString& path);

// Writes `bytes` to `copy` (made whole, then renamed into place) in a
// folder made private to the user. False with `error` set when it failed.
bool WriteStateCopy(const QString& copy, const QByteArray& bytes, QString& error);

// Moves the recovery copy `copy` of `path`, if there is one, to backups/
// before a new one takes its name: a save cut short twice must not lose the
// last whole content. False with `error` set when it is there and could not
// be moved.
bool KeepEarlierRecoveryCopy(const QString& stateFolder, const QString& copy, const QString& path, QString& error);

// Keeps `bytes`, the old content of `path`, under a new name in backups/:
// where it went, or an empty text with `error` set.
QString KeepBackup(const QString& stateFolder, const QString& path, const QByteArray& bytes, QString& error);

} // namespace kestrova
