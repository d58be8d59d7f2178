#pragma once

#include "filecommand.h"

namespace kestrova::cli {

// kestrova-cli show: the whole file as the editor would save it.
class CShowCommand : public CFileCommand
{
public:
    using CFileCommand::CFileCommand;
    QString Name() const override { return QStringLiteral("show"); }
    QString Description() const override;
    QString Details() const override;

protected:
    int Run(const QCommandLineParser& parser) override;
};

} // namespace kestrova::cli
