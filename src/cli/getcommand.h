/*
 * Declares the command that answers with the values of named options; it builds on CFileCommand,
 * overrides the option list and asks for option names when its operands are completed.
 */
#pragma once

#include "filecommand.h"

namespace kestrova::cli {

// kestrova-cli get [NAME...]: the value of options.
class CGetCommand : public CFileCommand
{
public:
    using CFileCommand::CFileCommand;
    QString Name() const override { return QStringLiteral("get"); }
    QString Description() const override;
    QString Details() const override;
    QString Synopsis() const override { return QStringLiteral("[NAME...]"); }
    QList<QCommandLineOption> Options() const override;
    Operands Completes() const override { return Operands::OptionNames; }

protected:
    int Run(const QCommandLineParser& parser) override;
};

} // namespace kestrova::cli
