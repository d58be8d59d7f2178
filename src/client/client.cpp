#include "client.h"

#include "apply.h"
#include "lookup.h"

#include "files/configfile.h"
#include "platform/clientplatform.h"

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

// The system's platform, whose password files are opened as every file the
// client reads is (files/configfile.h): only a regular file, never past a
// bound, and as root only one that whoever could steer the path to it may
// read as well, so that no link leads a root command to send a line of a
// root-only file to a client. Windows keeps its own opening, which shuts
// other processes out while the file is read.
class CPasswordFilePlatform : public IClientPlatform
{
public:
    explicit CPasswordFilePlatform(IClientPlatform& system) : m_system(system) {}

    PlatformConventions Conventions() const override { return m_system.Conventions(); }
    RegistryStatus OpenSetupKey(RegistryView view, std::unique_ptr<IRegistryKey>& key) override
    {
        return m_system.OpenSetupKey(view, key);
    }
    bool FileExists(const std::u16string& path) override { return m_system.FileExists(path); }
    std::unique_ptr<IReadFile> OpenExclusive(const std::u16string& path) override
    {
#ifdef _WIN32
        return m_system.OpenExclusive(path);
#else
        // The client reads one line of at most 255 bytes; a password file
        // of more than this is no password file.
        constexpr qint64 kMaxPasswordFileBytes = 64 * 1024;
        FileContent content = ReadConfigFile(QString::fromStdU16String(path), kMaxPasswordFileBytes);
        if (!content.IsRead())
            return nullptr;
        return std::make_unique<CBytes>(std::move(content.bytes));
#endif
    }
    int DriveType(const std::u16string& root) override { return m_system.DriveType(root); }
    int FileSystemKind(const std::u16string& path) override { return m_system.FileSystemKind(path); }
    bool Launch(const std::u16string& program, const std::vector<std::u16string>& arguments,
                const std::u16string& workingFolder) override
    {
        return m_system.Launch(program, arguments, workingFolder);
    }

private:
    // A file's bytes, read already, wiped when done with.
    class CBytes : public IReadFile
    {
    public:
        explicit CBytes(QByteArray bytes) : m_bytes(std::move(bytes)) {}
        ~CBytes() override { m_bytes.fill('\0'); }
        std::ptrdiff_t Read(char* buffer, std::size_t size) override
        {
            const std::size_t count = std::min(size, std::size_t(m_bytes.size()) - m_at);
            std::copy_n(m_bytes.constData() + m_at, count, buffer);
            m_at += count;
            return std::ptrdiff_t(count);
        }

    private:
        QByteArray m_bytes;
        std::size_t m_at = 0;
    };

    IClientPlatform& m_system;
};

IClientPlatform& PasswordFilePlatform()
{
    static CPasswordFilePlatform platform(SystemPlatform());
    return platform;
}

} // namespace

QString GetDataDirectory()
{
    return QString::fromStdU16String(GetDataDirectory(SystemPlatform()));
}

PasswordFile ReadPasswordFile(const QString& path)
{
    return ReadPasswordFile(path, PasswordFilePlatform());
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
    return ReadRpcPasswordText(folder, PasswordFilePlatform());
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
