#pragma once

#include "filecommand.h"

namespace kestrova::cli {

// kestrova-cli pull --host H[:PORT]: a client's cc_config.xml over GUI RPC.
class CPullCommand : public CCommand
{
public:
    using CCommand::CCommand;
    QString Name() const override { return QStringLiteral("pull"); }
    QString Description() const override;
    QString Details() const override;
    QList<QCommandLineOption> Options() const override;

protected:
    int Run(const QCommandLineParser& parser) override;
};

// kestrova-cli push --host H[:PORT]...: the file as the editor saves it,
// sent to one or many clients at once.
class CPushCommand : public CFileCommand
{
public:
    using CFileCommand::CFileCommand;
    QString Name() const override { return QStringLiteral("push"); }
    QString Description() const override;
    QString Details() const override;
    QList<QCommandLineOption> Options() const override;

protected:
    int Run(const QCommandLineParser& parser) override;
};

} // namespace kestrova::cli
