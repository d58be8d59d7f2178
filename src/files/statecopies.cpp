#include "statecopies.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace kestrova {

namespace {

// Makes `folder` (and those above it) and keeps it private.
bool PrivateFolder(const QString& folder, QString& error)
{
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot make the folder %1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

} // namespace

QString RecoveryCopyPath(const QString& stateFolder, const QString& path)
{
    // One name per file: a hash of the whole path keeps two files of one
    // name apart; the name itself tells a person what the copy is of.
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QDir(stateFolder).filePath(QStringLiteral("recovery/") + QString::fromLatin1(hash) + u'-'
                                      + QFileInfo(path).fileName());
}

bool WriteStateCopy(const QString& copy, const QByteArray& bytes, QString& error)
{
    const QFileInfo info(copy);
    if (!PrivateFolder(info.path(), error))
        return false;
    // What a write of this copy that was killed left (QSaveFile's
    // temporary names: the copy's name and six more characters).
    QDir folder(info.path());
    for (const QString& left : folder.entryList({info.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden))
        folder.remove(left);
    QSaveFile file(copy);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = file.errorString();
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size()) {
        error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

bool KeepEarlierRecoveryCopy(const QString& stateFolder, const QString& copy, const QString& path, QString& error)
{
    if (!QFileInfo(copy).isFile())
        return true;
    QFile earlier(copy);
    if (!earlier.open(QIODevice::ReadOnly)) {
        error = earlier.errorString();
        return false;
    }
    const QByteArray bytes = earlier.readAll();
    earlier.close();
    if (KeepBackup(stateFolder, path, bytes, error).isEmpty())
        return false;
    QFile::remove(copy);
    return true;
}

QString KeepBackup(const QString& stateFolder, const QString& path, const QByteArray& bytes, QString& error)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = QDir(stateFolder).filePath(QStringLiteral("backups/") + QFileInfo(path).fileName() + u'.' + stamp);
    QString copy = base;
    for (int n = 2; QFileInfo::exists(copy) || QFileInfo(copy).isSymLink(); ++n)
        copy = base + u'-' + QString::number(n);
    return WriteStateCopy(copy, bytes, error) ? copy : QString();
}

} // namespace kestrova
