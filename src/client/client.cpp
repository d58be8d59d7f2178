#include "client.h"

#include "apply.h"
#include "lookup.h"

#include <algorithm>
#include <memory>
#include <utility>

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
