#pragma once

// Telling the BOINC client that uses a configuration file to re-read it.
// Free of Qt; the message boxes are the caller's, through `notify`.

#include "platform/clientplatform.h"

#include <functional>
#include <string>
#include <string_view>

namespace kestrova {

enum class NoticeKind { Information, Error };

using NoticeSink = std::function<void(const std::u16string& text, const std::u16string& caption, NoticeKind kind)>;

inline constexpr std::u16string_view kApplyCaption = u"Apply cc_config.xml";
inline constexpr std::u16string_view kRemotePasswordError = u"Failed to access the remote gui_rpc_auth.cfg.";
// Follows the file's full path in the message after a remote launch.
inline constexpr std::u16string_view kRemoteAppliedText =
    u" has been modified, please check the remote client log to see if the new configuation has been applied."
    u"\n\nIf it's not, please check the remote machine:\n"
    u"1. firewall setting (port 31416 must be unblocked)\n"
    u"2. remote_hosts.cfg (local machine's ip/hostname must be added.";

// Follows the file's path and the tool's name when the tool was not found
// where it alone is looked for.
inline constexpr std::u16string_view kToolMissingText =
    u" was found neither in the standard folders nor in PATH, so the client has not been told to re-read it.";

// Who is to re-read a file, once the apply step has looked at where it lies.
enum class ApplyKind {
    None,     // no client: nothing to do
    Local,    // the local client: boinccmd --read_cc_config, launched by LaunchLocalReread
    Remote,   // the client on the server of a network path: the caller asks it over GUI RPC
};

struct ApplyPlan
{
    ApplyKind kind = ApplyKind::None;
    std::u16string tool;            // Local: boinccmd's full path
    std::u16string workingFolder;   // Local: where it runs (empty: the caller's folder)
    std::u16string host;            // Remote: the server's name
    // Remote: the first line of the gui_rpc_auth.cfg beside the file, one
    // character per byte. It goes to the client inside GUI RPC's hash and
    // never onto a command line, where every user of the machine could read it.
    std::u16string password;
};

// Decides who re-reads `loadedPath`: the local client when the file lies in
// its data folder on a local disk (boinccmd found), or the client on the
// server of a network path, with the password from the gui_rpc_auth.cfg
// beside the file (the tool is not needed for it). Anywhere else nothing.
// Launches nothing; reports through `notify` only a password file that
// cannot be read and, where the tool is never taken from the current
// folder, a local file that cannot be applied without it.
ApplyPlan PlanApply(IClientPlatform& platform, std::u16string_view loadedPath, const NoticeSink& notify);

// Starts boinccmd --read_cc_config for a Local plan without waiting for it;
// whether it started. False for other plans.
bool LaunchLocalReread(IClientPlatform& platform, const ApplyPlan& plan);

// PlanApply, then LaunchLocalReread for the local client. A Remote plan is
// returned for the caller to ask that client and then show the file's path
// followed by kRemoteAppliedText.
ApplyPlan ApplyConfiguration(IClientPlatform& platform, std::u16string_view loadedPath, const NoticeSink& notify);

} // namespace kestrova
