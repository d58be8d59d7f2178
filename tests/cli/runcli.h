#pragma once

// Running kestrova-cli's command line in the test's own process.

#include "cli/clientaccess.h"
#include "cli/command.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace kestrova::test {

struct CliResult
{
    int status;
    QString out;
    QString err;
};

using NetworkFactory = std::function<std::unique_ptr<cli::INetwork>(cli::CommandContext&)>;

// One command line, with `input` on stdin, `dataFolder` as the local
// client's data folder and `environment` as the variables that are set.
// The GUI RPC part is linked in, not loaded as the program loads it; it is
// `network`'s where one is given.
inline CliResult RunCli(const QStringList& arguments, const QString& dataFolder = QString(),
                        const QString& input = QString(), const QHash<QString, QString>& environment = {},
                        const NetworkFactory& network = {})
{
    QString out, err, in = input;
    QTextStream outStream(&out), errStream(&err), inStream(&in);
    cli::CommandContext context{outStream, errStream, inStream, [dataFolder] { return dataFolder; }, {},
                                [environment](const QString& name) -> std::optional<QString> {
                                    if (!environment.contains(name))
                                        return std::nullopt;
                                    return environment.value(name);
                                },
                                network ? network : [](cli::CommandContext& context) -> std::unique_ptr<cli::INetwork> {
                                    return std::make_unique<cli::CClientAccess>(context);
                                }};
    const int status = cli::RunCommandLine(arguments, context);
    return {status, out, err};
}

} // namespace kestrova::test
