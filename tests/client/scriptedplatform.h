#pragma once

#include "platform/clientplatform.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::test {

inline std::u16string U(const QString& text)
{
    return text.toStdU16String();
}

// Installer values as the test sets them, by name, as raw registry data.
class CScriptedKey : public IRegistryKey
{
public:
    explicit CScriptedKey(std::map<std::u16string, std::vector<std::byte>> values) : m_values(std::move(values)) {}
    RegistryStatus QueryValue(const std::u16string& name, std::byte* buffer, std::uint32_t& size) override
    {
        const auto found = m_values.find(name);
        if (found == m_values.end())
            return RegistryStatus::NotFound;
        const std::vector<std::byte>& data = found->second;
        if (data.size() > size) {
            size = std::uint32_t(data.size());
            return RegistryStatus::MoreData;
        }
        std::copy(data.begin(), data.end(), buffer);
        size = std::uint32_t(data.size());
        return RegistryStatus::Ok;
    }

private:
    std::map<std::u16string, std::vector<std::byte>> m_values;
};

// A platform whose answers the test sets up and which records what it was
// asked to do.
class CScriptedPlatform : public IClientPlatform
{
public:
    struct View
    {
        RegistryStatus open = RegistryStatus::NotFound;
        std::map<std::u16string, std::vector<std::byte>> values;   // raw data as stored

        // A text value as the installer writes it: UTF-16LE with its NUL.
        void SetText(const QString& name, const QString& text)
        {
            std::vector<std::byte> data;
            for (const char16_t unit : text.toStdU16String() + u'\0') {
                data.push_back(std::byte(unit & 0xFF));
                data.push_back(std::byte(unit >> 8));
            }
            values[U(name)] = data;
        }
    };

    struct File
    {
        std::string bytes;
        bool opens = true;       // false: held by another process, or no access
        bool readFails = false;  // the read after a successful open fails
    };

    struct LaunchCall
    {
        QString program;
        QStringList arguments;
        QString workingFolder;
    };

    View view64;
    View view32;
    std::vector<RegistryView> opened;                 // every key open, in order
    std::map<std::u16string, File> files;             // also folders: anything FileExists finds
    std::map<std::u16string, int> driveTypes;         // by root; others have no root folder
    std::map<std::u16string, int> fileSystems;        // by path prefix, the longest wins; else unknown
    std::vector<LaunchCall> launches;
    PlatformConventions conventions{u"boinccmd.exe", u"\\", false, true};
    std::size_t readLimit = 1000;                     // bytes a single read returns at most

    void AddFile(const QString& path, const QByteArray& bytes = {}) { files[U(path)] = File{bytes.toStdString()}; }

    PlatformConventions Conventions() const override { return conventions; }

    RegistryStatus OpenSetupKey(RegistryView view, std::unique_ptr<IRegistryKey>& key) override
    {
        opened.push_back(view);
        const View& v = view == RegistryView::Bits64 ? view64 : view32;
        if (v.open == RegistryStatus::Ok)
            key = std::make_unique<CScriptedKey>(v.values);
        return v.open;
    }

    bool FileExists(const std::u16string& path) override { return files.contains(path); }

    std::unique_ptr<IReadFile> OpenExclusive(const std::u16string& path) override
    {
        const auto found = files.find(path);
        if (found == files.end() || !found->second.opens)
            return nullptr;
        return std::make_unique<ReadFile>(found->second, readLimit);
    }

    int DriveType(const std::u16string& root) override
    {
        const auto found = driveTypes.find(root);
        return found == driveTypes.end() ? kDriveNoRootDir : found->second;
    }

    int FileSystemKind(const std::u16string& path) override
    {
        int kind = kDriveUnknown;
        std::size_t best = 0;
        for (const auto& [prefix, k] : fileSystems) {
            if (path.starts_with(prefix) && prefix.size() >= best) {
                best = prefix.size();
                kind = k;
            }
        }
        return kind;
    }

    bool Launch(const std::u16string& program, const std::vector<std::u16string>& arguments,
                const std::u16string& workingFolder) override
    {
        LaunchCall call{QString::fromStdU16String(program), {}, QString::fromStdU16String(workingFolder)};
        for (const std::u16string& argument : arguments)
            call.arguments << QString::fromStdU16String(argument);
        launches.push_back(call);
        return true;
    }

private:
    class ReadFile : public IReadFile
    {
    public:
        ReadFile(const File& file, std::size_t limit) : m_file(file), m_limit(limit) {}
        std::ptrdiff_t Read(char* buffer, std::size_t size) override
        {
            if (m_file.readFails)
                return -1;
            const std::size_t count = std::min({size, m_limit, m_file.bytes.size() - m_offset});
            std::copy_n(m_file.bytes.data() + m_offset, count, buffer);
            m_offset += count;
            return std::ptrdiff_t(count);
        }

    private:
        const File& m_file;
        std::size_t m_limit;
        std::size_t m_offset = 0;
    };
};

} // namespace kestrova::test
