// kestrova-cli: the editor's pages without a window, for hosts reached over
// ssh and for scripts. Qt Core only.
#include "command.h"
#include "network.h"

#include "client/client.h"
#include "client/clientversion.h"
#include "platform/processguard.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <optional>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char* argv[])
{
    // Before any password is read.
    kestrova::DisableCoreDumps();

    // The application object is made only for what needs it (running the
    // client, talking to clients): most commands end before it would have
    // set up, and a command line program is measured by its start.
    std::optional<QCoreApplication> app;
    const auto application = [&] {
        if (!app)
            app.emplace(argc, argv);
    };

#ifdef _WIN32
    // The output is written with the line ends it is to have (show prints
    // the file as a save writes it, CR LF); text mode would add a CR to each.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    QFile out, err, in;
    if (!out.open(stdout, QIODevice::WriteOnly) || !err.open(stderr, QIODevice::WriteOnly))
        return kestrova::cli::kExitBadInput;
    // Only a password is read from stdin; without it there is no line to read.
    in.open(stdin, QIODevice::ReadOnly);
    QTextStream outStream(&out), errStream(&err), inStream(&in);
    kestrova::cli::CommandContext context{outStream, errStream, inStream, [] { return kestrova::GetDataDirectory(); },
                                          [&] {
                                              application();
                                              return kestrova::InstalledClientVersion();
                                          },
                                          [](const QString& name) -> std::optional<QString> {
                                              const QByteArray key = name.toLocal8Bit();
                                              if (!qEnvironmentVariableIsSet(key.constData()))
                                                  return std::nullopt;
                                              return qEnvironmentVariable(key.constData());
                                          },
                                          [&](kestrova::cli::CommandContext& ctx) {
                                              application();
                                              return kestrova::cli::LoadNetworkModule(ctx);
                                          }};
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return kestrova::cli::RunCommandLine(arguments, context);
}
