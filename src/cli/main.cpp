// kestrova-cli: the editor's pages without a window, for hosts reached over
// ssh and for scripts. Qt Core only.
#include "command.h"

#include "client/client.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);

    QFile out, err, in;
    if (!out.open(stdout, QIODevice::WriteOnly) || !err.open(stderr, QIODevice::WriteOnly)
        || !in.open(stdin, QIODevice::ReadOnly))
        return kestrova::cli::kExitBadInput;
    QTextStream outStream(&out), errStream(&err), inStream(&in);
    kestrova::cli::CommandContext context{outStream, errStream, inStream, [] { return kestrova::GetDataDirectory(); }};
    return kestrova::cli::RunCommandLine(QCoreApplication::arguments().mid(1), context);
}
