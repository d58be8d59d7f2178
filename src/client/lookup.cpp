#include "lookup.h"

#include <algorithm>
#include <array>

namespace kestrova {

bool GetBoincSetupValue(IClientPlatform& platform, std::u16string_view name, std::u16string& value)
{
    // A 64-bit installer leaves its key in the 64-bit view. Only when it is
    // not there at all is the 32-bit view tried; a key that exists but is
    // refused ends the look-up.
    std::unique_ptr<IRegistryKey> key;
    RegistryStatus status = platform.OpenSetupKey(RegistryView::Bits64, key);
    if (status == RegistryStatus::NotFound)
        status = platform.OpenSetupKey(RegistryView::Bits32, key);
    if (status != RegistryStatus::Ok || !key)
        return false;

    std::array<std::byte, kSetupValueBytes> buffer{};
    std::uint32_t size = kSetupValueBytes;
    if (key->QueryValue(std::u16string(name), buffer.data(), size) != RegistryStatus::Ok)
        return false;
    if (size > kSetupValueBytes)
        size = kSetupValueBytes;

    // The value's type is not looked at: its data are UTF-16LE text up to the
    // first NUL or the end of the data.
    std::u16string text;
    for (std::uint32_t i = 0; i + 1 < size; i += 2) {
        const auto unit = char16_t(std::to_integer<unsigned>(buffer[i]) | std::to_integer<unsigned>(buffer[i + 1]) << 8);
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    value = std::move(text);
    return true;
}

std::u16string GetInstallDirectory(IClientPlatform& platform)
{
    std::u16string folder;
    return GetBoincSetupValue(platform, u"INSTALLDIR", folder) ? folder : std::u16string();
}

std::u16string GetDataDirectory(IClientPlatform& platform)
{
    // An empty DATADIR is an answer too; only a missing one falls back.
    std::u16string folder;
    if (GetBoincSetupValue(platform, u"DATADIR", folder))
        return folder;
    return GetInstallDirectory(platform);
}

bool ReadRpcPassword(IClientPlatform& platform, std::u16string_view folder, std::u16string& password)
{
    return ReadPasswordFile(platform, std::u16string(folder) + u"gui_rpc_auth.cfg", password) ==
           PasswordFileStatus::Read;
}

PasswordFileStatus ReadPasswordFile(IClientPlatform& platform, std::u16string_view path, std::u16string& password)
{
    const std::u16string name(path);
    if (!platform.FileExists(name))
        return PasswordFileStatus::Missing;
    const std::unique_ptr<IReadFile> file = platform.OpenExclusive(name);
    if (!file)
        return PasswordFileStatus::Unreadable;

    // The client reads its password with fgets into 256 bytes: at most the
    // first 255 bytes of the line. One byte more is read here to see
    // whether a CR after them begins the line end.
    constexpr std::size_t kClientPasswordBytes = 255;
    std::string line;
    std::array<char, 4096> chunk;
    while (line.size() <= kClientPasswordBytes) {
        const std::ptrdiff_t count = file->Read(chunk.data(), chunk.size());
        if (count < 0)
            return PasswordFileStatus::Unreadable;
        if (count == 0)
            break;
        const std::string_view read(chunk.data(), std::size_t(count));
        const std::size_t end = read.find('\n');
        line.append(read.substr(0, end == std::string_view::npos ? read.size() : end + 1));
        if (end != std::string_view::npos)
            break;
    }
    if (line.empty())
        return PasswordFileStatus::Empty;

    // Read as a text file: a carriage return before the line feed belongs
    // to the line end. Then the line end goes; blanks and tabs stay.
    if (line.ends_with("\r\n"))
        line.erase(line.size() - 2, 1);
    if (line.ends_with('\n'))
        line.pop_back();
    if (line.size() > kClientPasswordBytes) {
        std::fill(line.begin() + std::ptrdiff_t(kClientPasswordBytes), line.end(), '\0');
        line.resize(kClientPasswordBytes);
    }

    // One character per byte, as the file's bytes are not decoded.
    password.assign(line.size(), u'\0');
    for (std::size_t i = 0; i < line.size(); ++i)
        password[i] = char16_t(static_cast<unsigned char>(line[i]));
    std::fill(line.begin(), line.end(), '\0');
    chunk.fill('\0');
    return PasswordFileStatus::Read;
}

int ClassifyLocation(IClientPlatform& platform, std::u16string_view path)
{
    if (path.size() < 3)
        return kDriveUnknown;
    if (path[0] == u'\\' && path[1] == u'\\')
        return kDriveRemote;
    if (path[1] == u':' && path[2] == u'\\')
        return platform.DriveType(std::u16string(path.substr(0, 3)));
    if (path[0] == u'/')
        return platform.FileSystemKind(std::u16string(path));
    return kDriveUnknown;
}

} // namespace kestrova
