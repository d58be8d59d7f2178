#include "clientversion.h"

#include "lookup.h"

#include "platform/processguard.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace kestrova {

namespace {

// Folders where packages and the installers put the client.
const char* const kStandardFolders[] = {
#ifdef __APPLE__
    "/Applications/BOINCManager.app/Contents/Resources",
#endif
    "/usr/bin",
    "/usr/local/bin",
};

} // namespace

std::optional<ClientVersion> LeadingVersion(QStringView text)
{
    text = text.trimmed();
    qsizetype end = 0;
    while (end < text.size() && (text[end].isDigit() || text[end] == u'.') && text[end].unicode() < 0x80)
        ++end;
    // "8.2.4.0": the first three parts.
    QStringView version = text.left(end);
    const QList<QStringView> parts = version.split(u'.');
    if (parts.size() > 3)
        version = version.left(parts[0].size() + parts[1].size() + parts[2].size() + 2);
    return ClientVersion::Parse(version.toString().toStdString());
}

QStringList ClientProgramCandidates(const QString& pathVariable)
{
    const QString name = QStringLiteral("boinc");
    QStringList out;
    const auto add = [&](const QString& folder) {
        const QString program = QDir(folder).filePath(name);
        if (!out.contains(program))
            out << program;
    };
    for (const char* folder : kStandardFolders)
        add(QString::fromLatin1(folder));
    for (const QString& folder : pathVariable.split(QDir::listSeparator())) {
        if (!folder.isEmpty() && QDir::isAbsolutePath(folder))
            add(QDir::cleanPath(folder));
    }
    return out;
}

std::optional<ClientVersion> RunClientVersion(const QStringList& programs, int timeoutMs)
{
    for (const QString& program : programs) {
        const QFileInfo file(program);
        if (!file.isAbsolute() || !file.isFile() || !file.isExecutable())
            continue;
        QProcess process;
        process.setProgram(program);
        process.setArguments({QStringLiteral("--version")});
        process.setWorkingDirectory(QDir::rootPath());
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* secret : kSecretVariables)
            environment.remove(QString::fromLatin1(secret));
        process.setProcessEnvironment(environment);
        process.start();
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            continue;
        }
        if (process.exitStatus() != QProcess::NormalExit)
            continue;
        const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
        if (const auto version = LeadingVersion(output))
            return version;
    }
    return std::nullopt;
}

std::optional<ClientVersion> InstallerClientVersion(IClientPlatform& platform)
{
    std::u16string value;
    if (!GetBoincSetupValue(platform, u"UpgradingTo", value))
        return std::nullopt;
    return LeadingVersion(QString::fromStdU16String(value));
}

std::optional<ClientVersion> InstalledClientVersion()
{
#ifdef _WIN32
    return InstallerClientVersion(SystemPlatform());
#else
    return RunClientVersion(ClientProgramCandidates(QProcessEnvironment::systemEnvironment().value("PATH")));
#endif
}

ClientVersion DefaultCheckVersion()
{
    return InstalledClientVersion().value_or(NewestKnownVersion());
}

} // namespace kestrova
