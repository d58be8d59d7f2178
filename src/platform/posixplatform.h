#pragma once

#include "clientplatform.h"

#include <string>

namespace kestrova {

// Linux and macOS. There is no installer registry here: the two installer
// values come from where BOINC's packages put things. DATADIR is data_dir=
// of /etc/boinc-client/config.properties (the file boinccmd reads), else
// the first standard data folder that exists, else empty (unknown);
// INSTALLDIR is the standard install folder that holds boinccmd, else the
// first absolute folder of PATH that holds it. A path's drive kind comes
// from the file system that holds it.
class CPosixPlatform : public IClientPlatform
{
public:
    // Every look-up of the installer values, the mount table and the block
    // devices starts at `root` ("/", or a folder tree in tests; it ends
    // with '/'). Paths handed in by the caller are used as they are.
    explicit CPosixPlatform(std::string root = "/");

    PlatformConventions Conventions() const override;
    RegistryStatus OpenSetupKey(RegistryView view, std::unique_ptr<IRegistryKey>& key) override;
    bool FileExists(const std::u16string& path) override;
    std::unique_ptr<IReadFile> OpenExclusive(const std::u16string& path) override;
    int DriveType(const std::u16string& root) override;
    int FileSystemKind(const std::u16string& path) override;
    bool Launch(const std::u16string& program, const std::vector<std::u16string>& arguments,
                const std::u16string& workingFolder) override;

private:
    std::string DataFolder() const;
    std::string InstallFolder() const;

    std::string m_root;
};

} // namespace kestrova
