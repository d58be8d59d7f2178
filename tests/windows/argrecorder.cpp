// Stands in for boinccmd.exe: writes the arguments it received, as the C
// runtime split them, to args.txt beside itself. Each argument is UTF-16LE
// followed by one NUL unit. The file appears whole (written aside, then
// renamed) so that a test polling for it never reads half of it.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv)
{
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self, length);
    folder.erase(folder.find_last_of(L'\\') + 1);

    std::wstring record;
    for (int i = 1; i < argc; ++i) {
        record += argv[i];
        record.push_back(L'\0');
    }
    const std::wstring aside = folder + L"args.tmp";
    const HANDLE file = CreateFileW(aside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 2;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, record.data(), DWORD(record.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    if (!ok || !MoveFileExW(aside.c_str(), (folder + L"args.txt").c_str(), MOVEFILE_REPLACE_EXISTING))
        return 3;
    return 0;
}
