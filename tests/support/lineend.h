#pragma once

#include <QByteArray>

namespace kestrova::test {

// The line end a save writes on this platform: a text-mode file's.
#ifdef Q_OS_WIN
inline const QByteArray kEol = "\r\n";
#else
inline const QByteArray kEol = "\n";
#endif

// `text`, written with LF or CR LF, as a save on this platform writes it:
// every line end kEol.
inline QByteArray WithSavedLineEnds(QByteArray text)
{
    return text.replace("\r\n", "\n").replace("\n", kEol);
}

} // namespace kestrova::test
