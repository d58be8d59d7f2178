#include "network.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace kestrova::cli {

std::unique_ptr<INetwork> LoadNetworkModule(CommandContext& context)
{
    // The program's own folder comes from the system, not from argv[0].
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QStringList places{programFolder.filePath(QStringLiteral(KESTROVA_CLI_MODULE_DIR)), programFolder.path()};
    QString why;
    for (const QString& place : places) {
        const QString path = QDir(place).filePath(QStringLiteral(KESTROVA_CLI_MODULE_FILE));
        if (!QFileInfo::exists(path))
            continue;
        // Stays loaded until the program ends: QLibrary does not unload it.
        QLibrary module(path);
        const auto entry = reinterpret_cast<NetworkEntry>(module.resolve(kNetworkEntryName));
        if (entry)
            return std::unique_ptr<INetwork>(entry(&context));
        why = module.errorString();
        break;
    }
    context.err << QStringLiteral("%1 cannot talk to clients: its module %2 %3.\n")
                       .arg(kProgramName, QStringLiteral(KESTROVA_CLI_MODULE_FILE),
                            why.isEmpty() ? QStringLiteral("is missing") : QStringLiteral("does not load: ") + why);
    return nullptr;
}

} // namespace kestrova::cli
