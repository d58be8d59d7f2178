#pragma once

#include <QString>

class QWidget;

namespace kestrova {

// The window manager's menu of a top-level window (Windows only; elsewhere
// it cannot be extended and these do nothing).

// Appends a separator and a command item; false where that is not possible.
bool AppendSystemMenuItem(QWidget& window, unsigned command, const QString& text);
// Whether a native message is the choice of that item.
bool IsSystemMenuCommand(const void* message, unsigned command);

} // namespace kestrova
