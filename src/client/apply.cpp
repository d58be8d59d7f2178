/*
 * Works out how a configuration file's client can be made to re-read it, and starts that for a
 * local client. PlanApply goes by the kind of drive the file was loaded from: fixed leads to
 * PlanLocal, remote to PlanRemote, and others to an empty plan. ApplyConfiguration launches the
 * tool for a local plan, while a remote plan goes back to the caller with host and password for
 * the caller to act on.
 */
#include "apply.h"

#include "lookup.h"

#include <algorithm>

namespace kestrova {

namespace {

// Only a file inside the data folder (or below it) belongs to the local
// client; the comparison is exact, letter case included.
bool InDataFolder(std::u16string_view dataFolder, std::u16string_view loadedPath)
{
    // Every path starts with an empty text, so an unknown data folder has to be ruled out first.
    return !dataFolder.empty() && loadedPath.starts_with(dataFolder);
}

ApplyPlan PlanLocal(IClientPlatform& platform, const std::u16string& tool, std::u16string_view loadedPath)
{
    const std::u16string dataFolder = GetDataDirectory(platform);
    if (!InDataFolder(dataFolder, loadedPath))
        return {};
    ApplyPlan plan;
    plan.kind = ApplyKind::Local;
    plan.tool = tool;
    plan.workingFolder = platform.Conventions().toolRunsInDataFolder ? dataFolder : std::u16string();
    return plan;
}

ApplyPlan PlanRemote(IClientPlatform& platform, std::u16string_view loadedPath, const NoticeSink& notify)
{
    const std::size_t lastSeparator = loadedPath.find_last_of(platform.Conventions().folderSeparators);
    // The folder keeps its trailing separator; a path without any separator gives an empty folder.
    const std::u16string_view folder =
        loadedPath.substr(0, lastSeparator == std::u16string_view::npos ? 0 : lastSeparator + 1);

    ApplyPlan plan;
    if (!ReadRpcPassword(platform, folder, plan.password)) {
        notify(std::u16string(kRemotePasswordError), std::u16string(kApplyCaption), NoticeKind::Error);
        return {};
    }
    // A drive letter mapped to a share names no server to address.
    if (!loadedPath.starts_with(u"\\\\")) {
        // This plan is dropped in favour of an empty one, so the password already read into it is
        // overwritten first.
        std::fill(plan.password.begin(), plan.password.end(), u'\0');
        return {};
    }
    // The search starts behind the two leading backslashes: in \\server\share\file it stops at
    // index 8, and the six characters from index 2 are "server". Without a further backslash the
    // host stays empty.
    const std::size_t hostEnd = loadedPath.find(u'\\', 2);
    plan.kind = ApplyKind::Remote;
    plan.host = hostEnd == std::u16string_view::npos ? std::u16string() : std::u16string(loadedPath.substr(2, hostEnd - 2));
    return plan;
}

} // namespace

ApplyPlan PlanApply(IClientPlatform& platform, std::u16string_view loadedPath, const NoticeSink& notify)
{
    switch (ClassifyLocation(platform, loadedPath)) {
    case kDriveFixed:
        break;
    case kDriveRemote:
        // The client is asked over GUI RPC: boinccmd is not needed.
        return PlanRemote(platform, loadedPath, notify);
    default:
        // Removable, optical, RAM disk or not recognised: not a client's.
        return {};
    }

    const PlatformConventions conventions = platform.Conventions();
    const std::u16string installFolder = GetInstallDirectory(platform);
    const std::u16string tool = installFolder + conventions.toolFileName;
    // Without an install folder, tool is a bare file name, which counts only where the platform
    // allows the tool in the current folder. The notice is kept for files in the data folder; for
    // others the plan is just empty.
    if ((installFolder.empty() && !conventions.toolInCurrentFolder) || !platform.FileExists(tool)) {
        if (!conventions.toolInCurrentFolder && InDataFolder(GetDataDirectory(platform), loadedPath))
            notify(std::u16string(loadedPath) + u" was not applied: " + conventions.toolFileName +
                       std::u16string(kToolMissingText),
                   std::u16string(kApplyCaption), NoticeKind::Error);
        return {};
    }
    return PlanLocal(platform, tool, loadedPath);
}

bool LaunchLocalReread(IClientPlatform& platform, const ApplyPlan& plan)
{
    // An empty or remote plan gives false and launches nothing, so callers need not check the kind
    // first.
    return plan.kind == ApplyKind::Local && platform.Launch(plan.tool, {u"--read_cc_config"}, plan.workingFolder);
}

ApplyPlan ApplyConfiguration(IClientPlatform& platform, std::u16string_view loadedPath, const NoticeSink& notify)
{
    ApplyPlan plan = PlanApply(platform, loadedPath, notify);
    LaunchLocalReread(platform, plan);
    return plan;
}

} // namespace kestrova
