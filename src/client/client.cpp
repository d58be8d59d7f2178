#include "client.h"

#include "apply.h"
#include "lookup.h"

#include <algorithm>

namespace kestrova {

QString GetDataDirectory()
{
    return QString::fromStdU16String(GetDataDirectory(SystemPlatform()));
}

PasswordFile ReadPasswordFile(const QString& path)
{
    std::u16string line;
    PasswordFile file;
    file.status = ReadPasswordFile(SystemPlatform(), path.toStdU16String(), line);
    if (file.status == PasswordFileStatus::Read) {
        // One character per byte: back to the bytes, then read as UTF-8.
        QByteArray bytes(qsizetype(line.size()), '\0');
        for (std::size_t i = 0; i < line.size(); ++i)
            bytes[qsizetype(i)] = char(line[i]);
        std::fill(line.begin(), line.end(), u'\0');
        file.password = QString::fromUtf8(bytes).trimmed();
        bytes.fill('\0');
    }
    return file;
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
