#include "systemmenu.h"

#include <QWidget>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kestrova {

#ifdef _WIN32

bool AppendSystemMenuItem(QWidget& window, unsigned command, const QString& text)
{
    HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(window.winId()), FALSE);
    if (!menu || text.isEmpty())
        return false;
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    return AppendMenuW(menu, MF_STRING, command, reinterpret_cast<const wchar_t*>(text.utf16())) != 0;
}

bool IsSystemMenuCommand(const void* message, unsigned command)
{
    const MSG* msg = static_cast<const MSG*>(message);
    // The low four bits of a system command are the system's own.
    return msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == command;
}

#else

bool AppendSystemMenuItem(QWidget&, unsigned, const QString&)
{
    return false;
}

bool IsSystemMenuCommand(const void*, unsigned)
{
    return false;
}

#endif

} // namespace kestrova
