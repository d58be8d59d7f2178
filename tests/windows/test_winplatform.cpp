// The client look-up and the apply step on the real Windows calls. Built
// with a cross compiler and run under Wine by scripts/steps/20-windows.sh,
// which puts the installer's values into the registry, sets up the drives
// and installs argrecorder.exe as boinccmd.exe.
//
//   test_winplatform lookup <data folder> <installation folder>
//       the two folders the registry now yields
//   test_winplatform platform <work folder> <host>
//       drive kinds, the password file, argument quoting and the apply step;
//       the registry points DATADIR at <work>data\ and INSTALLDIR at
//       <work>bin\, and \\<host>\share\ is a folder we may write to.
#include "client/apply.h"
#include "client/lookup.h"
#include "platform/winplatform.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

using namespace kestrova;

namespace {

int failures = 0;

std::string Show(std::u16string_view text)
{
    std::string out = "\"";
    for (const char16_t c : text) {
        if (c >= 0x20 && c < 0x7F && c != u'"') {
            out.push_back(char(c));
        } else {
            char escaped[12];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", unsigned(c));
            out += escaped;
        }
    }
    return out + "\"";
}

std::string Show(const std::vector<std::u16string>& list)
{
    std::string out = "[";
    for (const std::u16string& item : list)
        out += (out.size() > 1 ? ", " : "") + Show(item);
    return out + "]";
}

void Check(bool ok, const std::string& what)
{
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok)
        ++failures;
}

template <typename T>
void Equal(const T& got, const T& expected, const std::string& what)
{
    const bool same = got == expected;
    Check(same, what + (same ? "" : ": got " + Show(got) + ", expected " + Show(expected)));
}

std::u16string FromWide(const wchar_t* text)
{
    return reinterpret_cast<const char16_t*>(text);
}

const wchar_t* Wide(const std::u16string& text)
{
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

bool WriteBytes(const std::u16string& path, std::string_view bytes)
{
    const HANDLE file = CreateFileW(Wide(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

// What argrecorder.exe received on its last run, once it has written it.
bool WaitForArguments(const std::u16string& record, std::vector<std::u16string>& arguments)
{
    for (int waited = 0; waited < 30000; waited += 100) {
        const HANDLE file = CreateFileW(Wide(record), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            Sleep(100);
            continue;
        }
        std::u16string data(GetFileSize(file, nullptr) / 2, u'\0');
        DWORD read = 0;
        const BOOL ok = ReadFile(file, data.data(), DWORD(data.size() * 2), &read, nullptr);
        CloseHandle(file);
        DeleteFileW(Wide(record));
        arguments.clear();
        for (std::size_t start = 0; start < data.size();) {
            const std::size_t end = data.find(u'\0', start);
            arguments.push_back(data.substr(start, end - start));
            start = end + 1;
        }
        return ok;
    }
    return false;
}

struct Notice
{
    std::u16string text;
    std::u16string caption;
    NoticeKind kind;
};

struct NoticeLog
{
    std::vector<Notice> notices;
    NoticeSink Sink()
    {
        return [this](const std::u16string& text, const std::u16string& caption, NoticeKind kind) {
            notices.push_back({text, caption, kind});
        };
    }
};

int Lookup(const std::u16string& dataFolder, const std::u16string& installFolder)
{
    CWindowsPlatform platform;
    Equal(GetDataDirectory(platform), dataFolder, "data folder");
    Equal(GetInstallDirectory(platform), installFolder, "installation folder");
    return failures;
}

void DriveKinds(CWindowsPlatform& platform)
{
    // The script sets D: to a CD-ROM, E: to a floppy, F: to a network drive
    // and G: to a RAM disk; Q: does not exist.
    const struct { const char16_t* path; int kind; } cases[] = {
        {u"C:\\data\\cc_config.xml", kDriveFixed},     {u"D:\\cc_config.xml", kDriveCdrom},
        {u"E:\\cc_config.xml", kDriveRemovable},       {u"F:\\cc_config.xml", kDriveRemote},
        {u"G:\\cc_config.xml", kDriveRamdisk},         {u"Z:\\tmp\\cc_config.xml", kDriveFixed},
        {u"Q:\\cc_config.xml", kDriveNoRootDir},       {u"\\\\pc2\\share\\cc_config.xml", kDriveRemote},
        {u"C:/data/cc_config.xml", kDriveUnknown},     {u"C:", kDriveUnknown},
        {u"/var/lib/boinc/cc_config.xml", kDriveUnknown},
    };
    for (const auto& c : cases) {
        const int kind = ClassifyLocation(platform, c.path);
        Check(kind == c.kind, "drive kind of " + Show(c.path) + ": got " + std::to_string(kind) + ", expected " +
                                  std::to_string(c.kind));
    }
}

void PasswordFile(CWindowsPlatform& platform, const std::u16string& work)
{
    const std::u16string folder = work + u"pw\\";
    CreateDirectoryW(Wide(folder), nullptr);
    const std::u16string file = folder + u"gui_rpc_auth.cfg";

    const struct { const char* name; std::string_view bytes; bool ok; std::u16string password; } cases[] = {
        {"CR LF", "secret\r\nnext\r\n", true, u"secret"},
        {"no line end", "  tab\tkept ", true, u"  tab\tkept "},
        {"only a line end", "\r\n", true, u""},
        {"empty", "", false, u""},
        {"bytes above 127", "\xE9\xFF\x80", true, u"\u00E9\u00FF\u0080"},
    };
    for (const auto& c : cases) {
        Check(WriteBytes(file, c.bytes), std::string("write the password file: ") + c.name);
        std::u16string password;
        const bool ok = ReadRpcPassword(platform, folder, password);
        Check(ok == c.ok, std::string("password read: ") + c.name);
        if (ok && c.ok)
            Equal(password, c.password, std::string("password: ") + c.name);
    }

    // Held open by someone who lets everybody share it: our open refuses to
    // share, so it fails until that handle is closed.
    Check(WriteBytes(file, "held\n"), "write the held password file");
    const HANDLE other = CreateFileW(Wide(file), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    Check(other != INVALID_HANDLE_VALUE, "open the password file elsewhere");
    std::u16string password;
    Check(!ReadRpcPassword(platform, folder, password), "a password file held open is not read");
    CloseHandle(other);
    Check(ReadRpcPassword(platform, folder, password) && password == u"held", "read once it is closed");

    Check(!ReadRpcPassword(platform, work + u"nowhere\\", password), "a missing password file is not read");
}

// Arguments that the command line's own syntax would split or change.
const std::vector<std::u16string> kHardArguments = {
    u"plain",
    u"",
    u"two words",
    u"\"",
    u"\"quoted\"",
    u"back\\slash",
    u"trailing\\",
    u"trailing blank\\ ",
    u"\\\\server\\share\\",
    u"quote after backslashes\\\\\"",
    u"\\\"",
    u"tab\tand\nline feed",
    u"'$(rm -rf x);|&<>^%PATH%!`",
    u"\u00E9\u00FF \u65E5\u672C",
};

void Quoting()
{
    // The system's own parser must give back each argument alone and whole.
    for (const std::u16string& argument : kHardArguments) {
        const std::u16string line = u"tool.exe " + WindowsCommandLine({argument});
        int count = 0;
        LPWSTR* parsed = CommandLineToArgvW(Wide(line), &count);
        std::vector<std::u16string> got;
        for (int i = 1; parsed && i < count; ++i)
            got.push_back(FromWide(parsed[i]));
        LocalFree(parsed);
        Equal(got, std::vector<std::u16string>{argument}, "CommandLineToArgvW of " + Show(argument));
    }
}

void Launch(CWindowsPlatform& platform, const std::u16string& tool, const std::u16string& record)
{
    DeleteFileW(Wide(record));
    Check(platform.Launch(tool, kHardArguments, {}), "launch the stand-in tool");
    std::vector<std::u16string> got;
    Check(WaitForArguments(record, got), "the stand-in tool recorded its arguments");
    Equal(got, kHardArguments, "arguments as the tool's C runtime split them");
}

void Apply(CWindowsPlatform& platform, const std::u16string& work, const std::u16string& host,
           const std::u16string& record)
{
    const std::u16string caption(kApplyCaption);

    // Local: a file in the data folder.
    {
        NoticeLog log;
        DeleteFileW(Wide(record));
        const ApplyPlan plan = ApplyConfiguration(platform, work + u"data\\cc_config.xml", log.Sink());
        Check(plan.kind == ApplyKind::Local, "local apply is for the local client");
        std::vector<std::u16string> got;
        Check(WaitForArguments(record, got), "local apply launched the tool");
        Equal(got, std::vector<std::u16string>{u"--read_cc_config"}, "local apply arguments");
        Check(log.notices.empty(), "local apply shows nothing");
    }

    // Remote: a network path whose folder holds the client's password. The
    // caller asks that client over GUI RPC; nothing is launched, so the
    // password never stands on a command line, and the caller tells the
    // user once it has asked.
    const std::u16string share = u"\\\\" + host + u"\\share\\";
    const std::u16string password = u"pa ss\"word\\\" 'q' $(x) %PATH% ^&|<> \u00E9\\";
    Check(WriteBytes(share + u"gui_rpc_auth.cfg", "pa ss\"word\\\" 'q' $(x) %PATH% ^&|<> \xE9\\\r\nsecond line\r\n"),
          "write the remote password file");
    {
        NoticeLog log;
        DeleteFileW(Wide(record));
        const std::u16string path = share + u"cc_config.xml";
        const ApplyPlan plan = ApplyConfiguration(platform, path, log.Sink());
        Check(plan.kind == ApplyKind::Remote, "remote apply leaves the client to be asked");
        Equal(plan.host, host, "remote apply host");
        Equal(plan.password, password, "remote apply password");
        Check(log.notices.empty(), "remote apply shows nothing itself");
        Sleep(500);
        Check(GetFileAttributesW(Wide(record)) == INVALID_FILE_ATTRIBUTES, "remote apply launches nothing");
    }

    // Remote without a password file.
    {
        NoticeLog log;
        ApplyConfiguration(platform, u"\\\\" + host + u"\\share\\missing\\cc_config.xml", log.Sink());
        Check(log.notices.size() == 1 && log.notices[0].kind == NoticeKind::Error &&
                  log.notices[0].text == kRemotePasswordError && log.notices[0].caption == caption,
              "remote apply without a password file shows the error");
    }

    // A drive letter mapped to a share: the password must be readable, but
    // nothing is launched or shown.
    {
        NoticeLog log;
        Check(WriteBytes(u"F:\\gui_rpc_auth.cfg", "mapped\n"), "write the mapped drive's password file");
        const ApplyPlan plan = ApplyConfiguration(platform, u"F:\\cc_config.xml", log.Sink());
        Check(log.notices.empty() && plan.kind == ApplyKind::None, "mapped drive with a password file: nothing");
        DeleteFileW(L"F:\\gui_rpc_auth.cfg");
        ApplyConfiguration(platform, u"F:\\cc_config.xml", log.Sink());
        Check(log.notices.size() == 1 && log.notices[0].kind == NoticeKind::Error,
              "mapped drive without a password file shows the error");
    }
}

int Platform(const std::u16string& work, const std::u16string& host)
{
    CWindowsPlatform platform;
    const std::u16string tool = GetInstallDirectory(platform) + platform.Conventions().toolFileName;
    Equal(tool, work + u"bin\\boinccmd.exe", "the tool is found through the installer's value");
    const std::u16string record = work + u"bin\\args.txt";

    DriveKinds(platform);
    PasswordFile(platform, work);
    Quoting();
    Launch(platform, tool, record);
    Apply(platform, work, host, record);
    return failures;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::u16string command = argc > 1 ? FromWide(argv[1]) : u"";
    int result = 2;
    if (command == u"lookup" && argc == 4)
        result = Lookup(FromWide(argv[2]), FromWide(argv[3]));
    else if (command == u"platform" && argc == 4)
        result = Platform(FromWide(argv[2]), FromWide(argv[3]));
    else
        std::printf("usage: test_winplatform lookup <data> <install> | platform <work folder> <host>\n");
    std::printf("%s: %d failure(s)\n", argc > 1 ? "done" : "usage", failures);
    return result == 0 ? 0 : 1;
}
