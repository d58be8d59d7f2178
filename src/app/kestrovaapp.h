#pragma once

#include <QApplication>

namespace kestrova {

// The program: names its per-user settings (organisation "Ombrell",
// application "Kestrova"; on Windows the registry key
// HKEY_CURRENT_USER\Software\Ombrell\Kestrova) and runs the main window
// until it closes.
class CKestrovaApp : public QApplication
{
    Q_OBJECT

public:
    CKestrovaApp(int& argc, char** argv);

    int Run();
};

} // namespace kestrova
