#include "apply.h"

#include "lookup.h"

namespace kestrova {

namespace {

// Only a file inside the data folder (or below it) belongs to the local
// client; the comparison is exact, letter case included.
bool InDataFolder(std::u16string_view dataFolder, std::u16string_view loadedPath)
{
    return !dataFolder.empty() && loadedPath.starts_with(dataFolder);
}

// Whether the file is one that a client would be told about, the tool given.
bool HasClient(IClientPlatform& platform, std::u16string_view loadedPath)
{
    switch (ClassifyLocation(platform, loadedPath)) {
    case kDriveFixed:
        return InDataFolder(GetDataDirectory(platform), loadedPath);
    case kDriveRemote:
        return loadedPath.starts_with(u"\\\\");
    default:
        return false;
    }
}

void ApplyLocal(IClientPlatform& platform, const std::u16string& tool, std::u16string_view loadedPath)
{
    const std::u16string dataFolder = GetDataDirectory(platform);
    if (!InDataFolder(dataFolder, loadedPath))
        return;
    const std::u16string workingFolder = platform.Conventions().toolRunsInDataFolder ? dataFolder : std::u16string();
    platform.Launch(tool, {u"--read_cc_config"}, workingFolder);
}

void ApplyRemote(IClientPlatform& platform, const std::u16string& tool, std::u16string_view loadedPath,
                 const NoticeSink& notify)
{
    const std::size_t lastSeparator = loadedPath.find_last_of(platform.Conventions().folderSeparators);
    const std::u16string_view folder =
        loadedPath.substr(0, lastSeparator == std::u16string_view::npos ? 0 : lastSeparator + 1);

    std::u16string password;
    if (!ReadRpcPassword(platform, folder, password)) {
        notify(std::u16string(kRemotePasswordError), std::u16string(kApplyCaption), NoticeKind::Error);
        return;
    }
    // A drive letter mapped to a share names no server to address.
    if (!loadedPath.starts_with(u"\\\\"))
        return;

    const std::size_t hostEnd = loadedPath.find(u'\\', 2);
    const std::u16string host(hostEnd == std::u16string_view::npos ? std::u16string_view()
                                                                    : loadedPath.substr(2, hostEnd - 2));
    platform.Launch(tool, {u"--host", host, u"--passwd", password, u"--read_cc_config"}, {});
    notify(std::u16string(loadedPath) + std::u16string(kRemoteAppliedText), std::u16string(kApplyCaption),
           NoticeKind::Information);
}

} // namespace

void ApplyConfiguration(IClientPlatform& platform, std::u16string_view loadedPath, const NoticeSink& notify)
{
    const PlatformConventions conventions = platform.Conventions();
    const std::u16string installFolder = GetInstallDirectory(platform);
    const std::u16string tool = installFolder + conventions.toolFileName;
    if ((installFolder.empty() && !conventions.toolInCurrentFolder) || !platform.FileExists(tool)) {
        if (!conventions.toolInCurrentFolder && HasClient(platform, loadedPath))
            notify(std::u16string(loadedPath) + u" was not applied: " + conventions.toolFileName +
                       std::u16string(kToolMissingText),
                   std::u16string(kApplyCaption), NoticeKind::Error);
        return;
    }

    switch (ClassifyLocation(platform, loadedPath)) {
    case kDriveFixed:
        ApplyLocal(platform, tool, loadedPath);
        break;
    case kDriveRemote:
        ApplyRemote(platform, tool, loadedPath, notify);
        break;
    default:
        // Removable, optical, RAM disk or not recognised: not a client's.
        break;
    }
}

} // namespace kestrova
