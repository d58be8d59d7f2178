#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace kestrova::test {

// A file's bytes; a marker that no file holds when it cannot be read, so
// that a missing file never passes for an empty one.
inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

inline bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace kestrova::test
