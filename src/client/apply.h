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

// Launches boinccmd --read_cc_config for the local client when
// `loadedPath` lies in its data folder on a local disk, or for the client
// on the server of a network path, with the password from the
// gui_rpc_auth.cfg beside the file. Anywhere else, or without the tool,
// nothing happens; where the tool is never taken from the current folder,
// a file that should have been applied without it is reported. The launch
// is not waited for.
void ApplyConfiguration(IClientPlatform& platform, std::u16string_view loadedPath, const NoticeSink& notify);

} // namespace kestrova
