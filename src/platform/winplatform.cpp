#include "winplatform.h"
#include "processguard.h"
#include "savelock.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>

namespace kestrova {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

namespace {

const wchar_t kSetupKey[] = L"SOFTWARE\\Space Sciences Laboratory, U.C. Berkeley\\BOINC Setup";

const wchar_t* Wide(const std::u16string& text)
{
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

RegistryStatus StatusOf(LONG result)
{
    switch (result) {
    case ERROR_SUCCESS:
        return RegistryStatus::Ok;
    case ERROR_FILE_NOT_FOUND:
        return RegistryStatus::NotFound;
    case ERROR_MORE_DATA:
        return RegistryStatus::MoreData;
    default:
        return RegistryStatus::Failed;
    }
}

class CWindowsRegistryKey : public IRegistryKey
{
public:
    explicit CWindowsRegistryKey(HKEY key) : m_key(key) {}
    ~CWindowsRegistryKey() override { RegCloseKey(m_key); }
    CWindowsRegistryKey(const CWindowsRegistryKey&) = delete;
    CWindowsRegistryKey& operator=(const CWindowsRegistryKey&) = delete;

    RegistryStatus QueryValue(const std::u16string& name, std::byte* buffer, std::uint32_t& size) override
    {
        DWORD bytes = size;
        const LONG result = RegQueryValueExW(m_key, Wide(name), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &bytes);
        size = bytes;
        return StatusOf(result);
    }

private:
    HKEY m_key;
};

class CWindowsReadFile : public IReadFile
{
public:
    explicit CWindowsReadFile(HANDLE file) : m_file(file) {}
    ~CWindowsReadFile() override { CloseHandle(m_file); }
    CWindowsReadFile(const CWindowsReadFile&) = delete;
    CWindowsReadFile& operator=(const CWindowsReadFile&) = delete;

    std::ptrdiff_t Read(char* buffer, std::size_t size) override
    {
        DWORD read = 0;
        const DWORD wanted = size > 0x10000000 ? 0x10000000 : DWORD(size);
        if (!ReadFile(m_file, buffer, wanted, &read, nullptr))
            return -1;
        return std::ptrdiff_t(read);
    }

private:
    HANDLE m_file;
};

} // namespace

PlatformConventions CWindowsPlatform::Conventions() const
{
    return {u"boinccmd.exe", u"\\", false, true};
}

RegistryStatus CWindowsPlatform::OpenSetupKey(RegistryView view, std::unique_ptr<IRegistryKey>& key)
{
    // Each view is named explicitly: a plain KEY_READ means the process's
    // own view, which in a 64-bit build is the 64-bit view again.
    const REGSAM access = KEY_READ | (view == RegistryView::Bits64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY);
    HKEY handle = nullptr;
    const LONG result = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSetupKey, 0, access, &handle);
    if (result != ERROR_SUCCESS)
        return StatusOf(result) == RegistryStatus::NotFound ? RegistryStatus::NotFound : RegistryStatus::Failed;
    key = std::make_unique<CWindowsRegistryKey>(handle);
    return RegistryStatus::Ok;
}

bool CWindowsPlatform::FileExists(const std::u16string& path)
{
    WIN32_FIND_DATAW data;
    const HANDLE search = FindFirstFileW(Wide(path), &data);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return true;
}

std::unique_ptr<IReadFile> CWindowsPlatform::OpenExclusive(const std::u16string& path)
{
    // Share mode 0: the open fails while anyone else has the file open, and
    // nobody may open it while we read.
    const HANDLE file =
        CreateFileW(Wide(path), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    return std::make_unique<CWindowsReadFile>(file);
}

int CWindowsPlatform::DriveType(const std::u16string& root)
{
    return int(GetDriveTypeW(Wide(root)));
}

int CWindowsPlatform::FileSystemKind(const std::u16string&)
{
    // A path beginning with '/' names no drive here.
    return kDriveUnknown;
}

bool CWindowsPlatform::Launch(const std::u16string& program, const std::vector<std::u16string>& arguments,
                              const std::u16string& workingFolder)
{
    const std::u16string parameters = WindowsCommandLine(arguments);
    const HINSTANCE result = ShellExecuteW(GetActiveWindow(), L"open", Wide(program), Wide(parameters),
                                           workingFolder.empty() ? nullptr : Wide(workingFolder), SW_SHOW);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

std::u16string QuoteWindowsArgument(std::u16string_view argument)
{
    if (!argument.empty() && argument.find_first_of(u" \t\n\v\"") == std::u16string_view::npos)
        return std::u16string(argument);

    // Inside quotes, backslashes are literal unless they precede a quote:
    // there 2n backslashes give n, and 2n+1 give n and a literal quote.
    std::u16string quoted = u"\"";
    std::size_t backslashes = 0;
    for (const char16_t c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == u'"' ? 2 * backslashes + 1 : backslashes, u'\\');
        quoted.push_back(c);
        backslashes = 0;
    }
    // The closing quote follows: double the backslashes before it.
    quoted.append(2 * backslashes, u'\\');
    quoted.push_back(u'"');
    return quoted;
}

std::u16string WindowsCommandLine(const std::vector<std::u16string>& arguments)
{
    std::u16string line;
    for (const std::u16string& argument : arguments) {
        if (!line.empty())
            line.push_back(u' ');
        line += QuoteWindowsArgument(argument);
    }
    return line;
}

IClientPlatform& SystemPlatform()
{
    static CWindowsPlatform platform;
    return platform;
}

namespace {

// Byte-range locks are mandatory here: the locked range lies far past any
// content, where it keeps no reader out.
bool TryLockFarRange(HANDLE file, bool& busy)
{
    OVERLAPPED range{};
    range.Offset = 0xFFFFFFFE;
    range.OffsetHigh = 0x7FFFFFFF;
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range))
        return true;
    busy = GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING;
    return false;
}

} // namespace

CSaveLock CSaveLock::Acquire(const std::u16string& path, int waitMs)
{
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const std::u16string sidecar = path + u".lock";
    HANDLE file = CreateFileW(Wide(sidecar), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        file = CreateFileW(Wide(path), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(waitMs);
    DWORD pause = 1;
    for (;;) {
        bool busy = false;
        if (TryLockFarRange(file, busy))
            return {State::Held, reinterpret_cast<std::intptr_t>(file)};
        if (!busy || GetTickCount64() >= deadline) {
            CloseHandle(file);
            return {busy ? State::Busy : State::Unavailable, -1};
        }
        Sleep(pause);
        pause = std::min<DWORD>(pause * 2, 16);
    }
}

void CSaveLock::Release()
{
    // Closing the handle lets go of its locks.
    if (m_handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    m_handle = -1;
    if (m_state == State::Held)
        m_state = State::Unavailable;
}

void DisableCoreDumps()
{
    // Windows writes no core file of its own accord; see processguard.h.
}

bool CoreDumpsEnabled()
{
    return false;
}

} // namespace kestrova
