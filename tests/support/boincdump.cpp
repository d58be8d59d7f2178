#include "boincdump.h"

#include <QProcess>
#include <QTemporaryFile>

namespace kestrova::test {

BoincDump RunBoincDump(const QByteArray& bytes)
{
    BoincDump result;
    QTemporaryFile file;
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        result.error = QStringLiteral("cannot write a temporary file: ") + file.errorString();
        return result;
    }
    QProcess process;
    process.start(QStringLiteral(KESTROVA_BOINC_CCDUMP), {file.fileName()});
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        result.error = QStringLiteral(KESTROVA_BOINC_CCDUMP " did not finish: ") + process.errorString()
                     + QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }
    if (process.exitCode() > 1) {
        result.error = QStringLiteral(KESTROVA_BOINC_CCDUMP " failed: ")
                     + QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }
    result.parsed = process.exitCode() == 0;
    result.dump = process.readAllStandardOutput().toStdString();
    return result;
}

} // namespace kestrova::test
