#include "client.h"

#include "apply.h"
#include "lookup.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <utility>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace kestrova {

namespace {

// The password file's bytes, one character each, as UTF-8: the client
// hashes the bytes, and the GUI RPC client hashes the UTF-8 of its text.
QString PasswordText(std::u16string& bytes)
{
    QString latin1 = QString::fromStdU16String(bytes);
    std::fill(bytes.begin(), bytes.end(), u'\0');
    QByteArray raw = latin1.toLatin1();
    latin1.fill(QChar(0));
    QString text = QString::fromUtf8(raw);
    raw.fill('\0');
    return text;
}

} // namespace

QString GetDataDirectory()
{
    return QString::fromStdU16String(GetDataDirectory(SystemPlatform()));
}

PasswordFile ReadPasswordFile(const QString& path)
{
    return ReadPasswordFile(path, SystemPlatform());
}

PasswordFile ReadPasswordFile(const QString& path, IClientPlatform& platform)
{
    std::u16string line;
    PasswordFile file;
    file.status = ReadPasswordFile(platform, path.toStdU16String(), line);
    if (file.status == PasswordFileStatus::Read)
        file.password = PasswordText(line).trimmed();
    return file;
}

QString PasswordFileWarning(const QString& path)
{
#ifdef _WIN32
    Q_UNUSED(path);
    return {};
#else
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0 || !(info.st_mode & S_IROTH))
        return {};
    // A file in a folder that other users may not pass through stays
    // private whatever its own mode says (a home folder of mode 0700).
    QString folder = QFileInfo(QFileInfo(path).canonicalFilePath()).path();
    for (;;) {
        struct stat above {};
        if (stat(QFile::encodeName(folder).constData(), &above) != 0 || !(above.st_mode & S_IXOTH))
            return {};
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    return QStringLiteral("WARNING: password file %1 is readable by other users (mode %2); every user of this "
                          "computer can read the GUI RPC password in it. Make it private: chmod o-r %1")
        .arg(path)
        .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
#endif
}

std::optional<QString> ReadRpcPasswordText(const QString& folder)
{
    return ReadRpcPasswordText(folder, SystemPlatform());
}

std::optional<QString> ReadRpcPasswordText(const QString& folder, IClientPlatform& platform)
{
    if (folder.isEmpty())
        return std::nullopt;
    PasswordFile file = ReadPasswordFile(folder + QStringLiteral("gui_rpc_auth.cfg"), platform);
    if (file.status != PasswordFileStatus::Read)
        return std::nullopt;
    return std::move(file.password);
}

ApplyRequest PlanApplyConfiguration(const QString& loadedPath, const MessageOwner& owner)
{
    return PlanApplyConfiguration(loadedPath, owner, SystemPlatform());
}

ApplyRequest PlanApplyConfiguration(const QString& loadedPath, const MessageOwner& owner, IClientPlatform& platform)
{
    ApplyPlan plan =
        PlanApply(platform, loadedPath.toStdU16String(),
                  [&owner](const std::u16string& text, const std::u16string& caption, NoticeKind kind) {
                      owner(QString::fromStdU16String(text), QString::fromStdU16String(caption),
                            kind == NoticeKind::Error ? MessageKind::Error : MessageKind::Information);
                  });
    ApplyRequest request;
    switch (plan.kind) {
    case ApplyKind::None:
        break;
    case ApplyKind::Local: {
        request.kind = ApplyRequest::Kind::Local;
        auto shared = std::make_shared<ApplyPlan>(std::move(plan));
        request.launch = [&platform, shared] { return LaunchLocalReread(platform, *shared); };
        break;
    }
    case ApplyKind::Remote:
        request.kind = ApplyRequest::Kind::Remote;
        request.host = QString::fromStdU16String(plan.host);
        request.password = PasswordText(plan.password).trimmed();   // the client strips its password too
        request.information = loadedPath + QString::fromStdU16String(std::u16string(kRemoteAppliedText));
        break;
    }
    return request;
}

ApplyRequest ApplyConfiguration(const QString& loadedPath, const MessageOwner& owner)
{
    return ApplyConfiguration(loadedPath, owner, SystemPlatform());
}

ApplyRequest ApplyConfiguration(const QString& loadedPath, const MessageOwner& owner, IClientPlatform& platform)
{
    ApplyRequest request = PlanApplyConfiguration(loadedPath, owner, platform);
    if (request.launch)
        request.launch();
    return request;
}

} // namespace kestrova
