#include "posixplatform.h"
#include "processguard.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __APPLE__
#include <sys/mount.h>
#include <sys/param.h>
#endif

namespace kestrova {

namespace {

#ifdef __APPLE__
constexpr std::string_view kStandardDataFolders[] = {"Library/Application Support/BOINC Data/"};
constexpr std::string_view kStandardInstallFolders[] = {"usr/local/bin/",
                                                        "Library/Application Support/BOINC Data/"};
#else
// BOINC's own Linux packages use /var/lib/boinc, Debian's /var/lib/boinc-client.
constexpr std::string_view kStandardDataFolders[] = {"var/lib/boinc/", "var/lib/boinc-client/"};
constexpr std::string_view kStandardInstallFolders[] = {"usr/bin/", "usr/local/bin/"};
#endif
constexpr std::string_view kClientProperties = "etc/boinc-client/config.properties";
constexpr std::string_view kToolName = "boinccmd";

std::string Narrow(const std::u16string& text)
{
    return QFile::encodeName(QString::fromStdU16String(text)).toStdString();
}

std::u16string Widen(const std::string& text)
{
    return QFile::decodeName(QByteArray::fromStdString(text)).toStdU16String();
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string_view Trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The value of `key` in a key=value file such as config.properties; lines
// starting with '#' are comments. Empty when absent.
std::string PropertyValue(const std::string& path, std::string_view key)
{
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        const std::string_view text = Trimmed(line);
        const std::size_t equals = text.find('=');
        if (text.empty() || text.front() == '#' || equals == std::string_view::npos)
            continue;
        if (Trimmed(text.substr(0, equals)) == key)
            return std::string(Trimmed(text.substr(equals + 1)));
    }
    return {};
}

// The installer values as a registry key would hold them: UTF-16LE text
// with its terminating NUL.
class CPosixSetupKey : public IRegistryKey
{
public:
    explicit CPosixSetupKey(std::map<std::u16string, std::u16string> values) : m_values(std::move(values)) {}

    RegistryStatus QueryValue(const std::u16string& name, std::byte* buffer, std::uint32_t& size) override
    {
        const auto found = m_values.find(name);
        if (found == m_values.end())
            return RegistryStatus::NotFound;
        const std::u16string& text = found->second;
        const std::size_t needed = (text.size() + 1) * 2;
        if (needed > size) {
            size = std::uint32_t(needed);
            return RegistryStatus::MoreData;
        }
        for (std::size_t i = 0; i <= text.size(); ++i) {
            const char16_t unit = i < text.size() ? text[i] : u'\0';
            buffer[2 * i] = std::byte(unit & 0xFF);
            buffer[2 * i + 1] = std::byte(unit >> 8);
        }
        size = std::uint32_t(needed);
        return RegistryStatus::Ok;
    }

private:
    std::map<std::u16string, std::u16string> m_values;
};

class CPosixReadFile : public IReadFile
{
public:
    explicit CPosixReadFile(int fd) : m_fd(fd) {}
    ~CPosixReadFile() override { close(m_fd); }
    CPosixReadFile(const CPosixReadFile&) = delete;
    CPosixReadFile& operator=(const CPosixReadFile&) = delete;

    std::ptrdiff_t Read(char* buffer, std::size_t size) override
    {
        for (;;) {
            const ssize_t count = read(m_fd, buffer, size);
            if (count >= 0 || errno != EINTR)
                return count < 0 ? -1 : std::ptrdiff_t(count);
        }
    }

private:
    int m_fd;
};

int KindOfFileSystemType(std::string_view type)
{
    static constexpr std::string_view kNetwork[] = {
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "coda", "ceph", "glusterfs", "lustre",
        "9p", "davfs", "sshfs", "fuse.sshfs", "fuse.glusterfs", "fuse.ceph-fuse", "fuse.rclone", "fuse.s3fs",
        // macOS names
        "afpfs", "webdav"};
    static constexpr std::string_view kOptical[] = {"iso9660", "udf", "cd9660"};
    static constexpr std::string_view kMemory[] = {"tmpfs", "ramfs"};
    const auto among = [type](const auto& names) { return std::ranges::find(names, type) != std::end(names); };
    if (among(kNetwork))
        return kDriveRemote;
    if (among(kOptical))
        return kDriveCdrom;
    if (among(kMemory))
        return kDriveRamdisk;
    return kDriveFixed;
}

#ifndef __APPLE__
// Mount points in the mount table escape blanks, tabs, line feeds and
// backslashes as three octal digits.
std::string UnescapeMountPoint(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto octal = [](char c) { return c >= '0' && c <= '7'; };
        if (text[i] == '\\' && i + 3 < text.size() && octal(text[i + 1]) && octal(text[i + 2]) &&
            octal(text[i + 3])) {
            out.push_back(char((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool IsUnder(std::string_view path, std::string_view mountPoint)
{
    if (mountPoint == "/")
        return true;
    return path.starts_with(mountPoint) && (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

struct Mount
{
    std::string device;   // major:minor
    std::string type;
};

// The mount that holds `path` (an absolute path without links): the one
// with the longest mount point above it, the latest of equal ones, since a
// later mount hides an earlier one at the same place.
bool FindMount(const std::string& mountTable, const std::string& path, Mount& mount)
{
    std::ifstream file(mountTable);
    std::string line;
    std::size_t best = 0;
    bool found = false;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, rootOfMount, mountPoint, field;
        if (!(fields >> id >> parent >> device >> rootOfMount >> mountPoint))
            continue;
        while (fields >> field && field != "-") {
        }
        std::string type;
        if (!(fields >> type))
            continue;
        const std::string point = UnescapeMountPoint(mountPoint);
        if (IsUnder(path, point) && (!found || point.size() >= best)) {
            best = point.size();
            mount = {device, type};
            found = true;
        }
    }
    return found;
}

bool IsRemovableDevice(const std::string& sysBlock, const std::string& device)
{
    // A partition has no removable flag of its own; its disk, the folder
    // above it, has.
    for (const char* flag : {"/removable", "/../removable"}) {
        std::ifstream file(sysBlock + device + flag);
        char value = 0;
        if (file >> value)
            return value == '1';
    }
    return false;
}

#endif

} // namespace

CPosixPlatform::CPosixPlatform(std::string root) : m_root(std::move(root))
{
    if (m_root.empty() || m_root.back() != '/')
        m_root.push_back('/');
}

PlatformConventions CPosixPlatform::Conventions() const
{
    return {Widen(std::string(kToolName)), u"\\/", true, false};
}

std::string CPosixPlatform::DataFolder() const
{
    std::string folder = PropertyValue(m_root + std::string(kClientProperties), "data_dir");
    if (!folder.empty()) {
        // Given without the trailing separator; the look-up's users append
        // file names directly.
        if (folder.back() != '/')
            folder.push_back('/');
        return m_root + folder.substr(folder.front() == '/' ? 1 : 0);
    }
    for (std::string_view standard : kStandardDataFolders) {
        if (IsFolder(m_root + std::string(standard)))
            return m_root + std::string(standard);
    }
    return {};
}

std::string CPosixPlatform::InstallFolder() const
{
    for (std::string_view standard : kStandardInstallFolders) {
        const std::string folder = m_root + std::string(standard);
        if (IsRegularFile(folder + std::string(kToolName)))
            return folder;
    }
    // Then PATH, as a shell searches it, but only its absolute folders: an
    // empty or relative entry names the current folder, from which the
    // tool is never run.
    const char* searchPath = std::getenv("PATH");
    std::string_view entries = searchPath ? searchPath : "";
    while (!entries.empty()) {
        const std::size_t colon = entries.find(':');
        std::string_view entry = entries.substr(0, colon);
        entries.remove_prefix(colon == std::string_view::npos ? entries.size() : colon + 1);
        while (entry.size() > 1 && entry.back() == '/')
            entry.remove_suffix(1);
        if (!entry.starts_with('/'))
            continue;
        std::string folder = m_root + std::string(entry.substr(1));
        if (folder.back() != '/')
            folder.push_back('/');
        const std::string tool = folder + std::string(kToolName);
        if (IsRegularFile(tool) && access(tool.c_str(), X_OK) == 0)
            return folder;
    }
    return {};
}

RegistryStatus CPosixPlatform::OpenSetupKey(RegistryView view, std::unique_ptr<IRegistryKey>& key)
{
    if (view != RegistryView::Bits64)
        return RegistryStatus::NotFound;
    // DATADIR is always there, empty when no data folder was found, so that
    // the installation folder never stands in for it.
    std::map<std::u16string, std::u16string> values;
    values[u"DATADIR"] = Widen(DataFolder());
    if (const std::string folder = InstallFolder(); !folder.empty())
        values[u"INSTALLDIR"] = Widen(folder);
    key = std::make_unique<CPosixSetupKey>(std::move(values));
    return RegistryStatus::Ok;
}

bool CPosixPlatform::FileExists(const std::u16string& path)
{
    struct stat info {};
    return !path.empty() && stat(Narrow(path).c_str(), &info) == 0;
}

std::unique_ptr<IReadFile> CPosixPlatform::OpenExclusive(const std::u16string& path)
{
    // There are no share modes here. Opening without blocking keeps a FIFO
    // from stalling the program; only a regular file is read.
    const int fd = open(Narrow(path).c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    return std::make_unique<CPosixReadFile>(fd);
}

int CPosixPlatform::DriveType(const std::u16string&)
{
    // No drive letters: whatever a path names by one has no root folder.
    return kDriveNoRootDir;
}

int CPosixPlatform::FileSystemKind(const std::u16string& path)
{
    // The file itself may be gone (after a delete): resolve what exists of
    // the path, links included, and keep the rest as written.
    std::error_code error;
    const std::string resolved = std::filesystem::weakly_canonical(std::filesystem::path(Narrow(path)), error);
    if (error || resolved.empty() || resolved.front() != '/')
        return kDriveUnknown;
#ifdef __APPLE__
    struct statfs info {};
    std::string existing = resolved;
    while (statfs(existing.c_str(), &info) != 0) {
        if (existing == "/")
            return kDriveUnknown;
        existing = std::filesystem::path(existing).parent_path();
    }
    return KindOfFileSystemType(info.f_fstypename);
#else
    Mount mount;
    if (!FindMount(m_root + "proc/self/mountinfo", resolved, mount))
        return kDriveUnknown;
    const int kind = KindOfFileSystemType(mount.type);
    // Device 0:n is a file system without a block device (overlay, fuse...).
    if (kind == kDriveFixed && !mount.device.starts_with("0:") &&
        IsRemovableDevice(m_root + "sys/dev/block/", mount.device))
        return kDriveRemovable;
    return kind;
#endif
}

bool CPosixPlatform::Launch(const std::u16string& program, const std::vector<std::u16string>& arguments,
                            const std::u16string& workingFolder)
{
    // An argument vector, no shell. The program is the file that was checked,
    // by its full path: a bare or relative name would be looked for in PATH
    // or in our own folder.
    const QString path = QString::fromStdU16String(program);
    if (!path.startsWith(u'/'))
        return false;
    QStringList list;
    for (const std::u16string& argument : arguments)
        list << QString::fromStdU16String(argument);
    QProcess process;
    process.setProgram(path);
    process.setArguments(list);
    process.setWorkingDirectory(QString::fromStdU16String(workingFolder));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* secret : kSecretVariables)
        environment.remove(QString::fromLatin1(secret));
    process.setProcessEnvironment(environment);
    return process.startDetached();
}

IClientPlatform& SystemPlatform()
{
    static CPosixPlatform platform;
    return platform;
}

} // namespace kestrova
