#include "client.h"

#include "apply.h"
#include "lookup.h"

namespace kestrova {

QString GetDataDirectory()
{
    return QString::fromStdU16String(GetDataDirectory(SystemPlatform()));
}

void ApplyConfiguration(const QString& loadedPath, const MessageOwner& owner)
{
    ApplyConfiguration(loadedPath, owner, SystemPlatform());
}

void ApplyConfiguration(const QString& loadedPath, const MessageOwner& owner, IClientPlatform& platform)
{
    ApplyConfiguration(platform, loadedPath.toStdU16String(),
                       [&owner](const std::u16string& text, const std::u16string& caption, NoticeKind kind) {
                           owner(QString::fromStdU16String(text), QString::fromStdU16String(caption),
                                 kind == NoticeKind::Error ? MessageKind::Error : MessageKind::Information);
                       });
}

} // namespace kestrova
