// kestrova-cli: the editor's pages without a window, for hosts reached over
// ssh and for scripts. Qt Core only.
#include "command.h"
#include "network.h"

#include "client/client.h"
#include "client/clientversion.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);

    QFile out, err, in;
    if (!out.open(stdout, QIODevice::WriteOnly) || !err.open(stderr, QIODevice::WriteOnly))
        return kestrova::cli::kExitBadInput;
    // Only a password is read from stdin; without it there is no line to read.
    in.open(stdin, QIODevice::ReadOnly);
    QTextStream outStream(&out), errStream(&err), inStream(&in);
    kestrova::cli::CommandContext context{outStream, errStream, inStream, [] { return kestrova::GetDataDirectory(); },
                                          [] { return kestrova::InstalledClientVersion(); },
                                          [](const QString& name) -> std::optional<QString> {
                                              const QByteArray key = name.toLocal8Bit();
                                              if (!qEnvironmentVariableIsSet(key.constData()))
                                                  return std::nullopt;
                                              return qEnvironmentVariable(key.constData());
                                          },
                                          kestrova::cli::LoadNetworkModule};
    return kestrova::cli::RunCommandLine(QCoreApplication::arguments().mid(1), context);
}
