#pragma once

// The operating-system calls behind the client lookup and the apply step.
// Free of Qt so that the Windows implementation builds and is tested with
// a plain cross compiler. Text is UTF-16 as on Windows; the POSIX
// implementation converts paths to the file-system encoding.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// Where a path lies, with the values of the Windows drive-type codes (the
// names differ from <windows.h>'s macros on purpose).
enum DriveKind : int {
    kDriveUnknown = 0,
    kDriveNoRootDir = 1,
    kDriveRemovable = 2,
    kDriveFixed = 3,
    kDriveRemote = 4,
    kDriveCdrom = 5,
    kDriveRamdisk = 6,
};

// The two registry views in which the BOINC installer may have left its key:
// a 64-bit installer writes to the 64-bit view, a 32-bit one on 64-bit
// Windows to the 32-bit view.
enum class RegistryView { Bits64, Bits32 };

enum class RegistryStatus {
    Ok,
    NotFound,   // the key or value does not exist
    MoreData,   // the value's data do not fit the buffer
    Failed,     // anything else, access denied included
};

class IRegistryKey
{
public:
    virtual ~IRegistryKey() = default;
    // Reads the data of value `name` into `buffer`, which holds `size`
    // bytes. On Ok, `size` is set to the number of bytes returned.
    virtual RegistryStatus QueryValue(const std::u16string& name, std::byte* buffer, std::uint32_t& size) = 0;
};

class IReadFile
{
public:
    virtual ~IReadFile() = default;
    // Reads up to `size` bytes as they are on disk; returns how many were
    // read, 0 at the end of the file, -1 on an error.
    virtual std::ptrdiff_t Read(char* buffer, std::size_t size) = 0;
};

// Facts of the platform that the apply step depends on.
struct PlatformConventions
{
    std::u16string toolFileName;        // boinccmd's file name
    std::u16string folderSeparators;    // characters that end a folder name in a path
    // boinccmd looks for the local client's password in its working folder
    // first, so the local launch runs in the data folder.
    bool toolRunsInDataFolder = false;
    // Without an installation folder the tool's bare name is tried, in the
    // current folder (Windows, where the installer's values say where the
    // tool is). Elsewhere the tool runs only from the installation folder,
    // and a file that should have been applied without it is reported.
    bool toolInCurrentFolder = false;
};

class IClientPlatform
{
public:
    virtual ~IClientPlatform() = default;

    virtual PlatformConventions Conventions() const = 0;

    // Opens the BOINC installer's key for reading in `view`. On Ok `key`
    // holds it.
    virtual RegistryStatus OpenSetupKey(RegistryView view, std::unique_ptr<IRegistryKey>& key) = 0;

    // True when something exists at `path` (a file or a folder).
    virtual bool FileExists(const std::u16string& path) = 0;

    // Opens a file read-only so that no other process may open it while it
    // is held; null when it cannot be opened, also when another process
    // already holds it where the system can tell.
    virtual std::unique_ptr<IReadFile> OpenExclusive(const std::u16string& path) = 0;

    // The drive type of a root such as "C:\".
    virtual int DriveType(const std::u16string& root) = 0;

    // The kind of the file system that holds an absolute path beginning
    // with '/'; kDriveUnknown where paths are not written that way.
    virtual int FileSystemKind(const std::u16string& path) = 0;

    // Starts `program` with `arguments`, each of which arrives as exactly one
    // argument, in `workingFolder` (the caller's own when empty). Does not
    // wait; returns whether the program was started.
    virtual bool Launch(const std::u16string& program, const std::vector<std::u16string>& arguments,
                        const std::u16string& workingFolder) = 0;
};

// The platform this program runs on.
IClientPlatform& SystemPlatform();

} // namespace kestrova
