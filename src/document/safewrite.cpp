#include "safewrite.h"

#include <QSaveFile>

#include <cerrno>

namespace kestrova {

SaveResult WriteFileSafely(const QString& path, const std::string& bytes)
{
    // Write beside the target and rename over it, so that a failed write
    // leaves the old file whole; where the folder cannot take a new file
    // (a data folder that only lets us write the file itself), write in place.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    // Unbuffered, so that a short write (a full disk, a size limit) shows in
    // the count that write() returns: a buffered QSaveFile reports success
    // at commit even when the flush wrote only part of the text.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {false, file.errorString()};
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
