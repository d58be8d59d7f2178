#pragma once

#include "command.h"

namespace kestrova::cli {

// kestrova-cli --completion bash: the bash completion script, made from
// the command list and the option names. The build runs it to make the
// script it installs.
class CCompletionCommand : public CCommand
{
public:
    using CCommand::CCommand;
    QString Name() const override { return QStringLiteral("--completion"); }
    QString Description() const override { return QStringLiteral("Print the shell's completion script."); }
    QString Synopsis() const override { return QStringLiteral("bash"); }
    bool Hidden() const override { return true; }

protected:
    int Run(const QCommandLineParser& parser) override;
};

} // namespace kestrova::cli
