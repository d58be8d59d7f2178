#pragma once

#include "filecommand.h"

namespace kestrova::cli {

// kestrova-cli check: what a client of a given version makes of the file,
// one finding a line. The file is checked byte for byte as the client
// reads it, or with --as-saved as the editor would write it.
class CCheckCommand : public CFileCommand
{
public:
    using CFileCommand::CFileCommand;
    QString Name() const override { return QStringLiteral("check"); }
    QString Description() const override;
    QString Details() const override;
    QList<QCommandLineOption> Options() const override;

protected:
    int Run(const QCommandLineParser& parser) override;
};

} // namespace kestrova::cli
