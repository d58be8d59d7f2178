#pragma once

#include "clientplatform.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// Windows: the BOINC installer's registry key, the drive types, share
// modes and the shell's "open". Built without Qt.
class CWindowsPlatform : public IClientPlatform
{
public:
    PlatformConventions Conventions() const override;
    RegistryStatus OpenSetupKey(RegistryView view, std::unique_ptr<IRegistryKey>& key) override;
    bool FileExists(const std::u16string& path) override;
    std::unique_ptr<IReadFile> OpenExclusive(const std::u16string& path) override;
    int DriveType(const std::u16string& root) override;
    int FileSystemKind(const std::u16string& path) override;
    bool Launch(const std::u16string& program, const std::vector<std::u16string>& arguments,
                const std::u16string& workingFolder) override;
};

// A program receives one command-line string and splits it itself, by the
// rules of CommandLineToArgvW and the C runtime. These quote each argument
// so that it comes back as exactly one argument, unchanged.
std::u16string QuoteWindowsArgument(std::u16string_view argument);
std::u16string WindowsCommandLine(const std::vector<std::u16string>& arguments);

} // namespace kestrova
