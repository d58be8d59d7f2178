#pragma once

// BOINC's own reading of a file, from the tests: the program built in
// tests/oracle (on Debian's libboinc), run on bytes in a temporary file.
// Its dumps compare with dumpdiff.h.

#include "dumpdiff.h"

#include <QByteArray>
#include <QString>

#include <string>

namespace kestrova::test {

struct BoincDump
{
    // Empty when the program ran, otherwise why not.
    QString error;
    // The client read the file to its end tag.
    bool parsed = false;
    std::string dump;
};

BoincDump RunBoincDump(const QByteArray& bytes);

} // namespace kestrova::test
