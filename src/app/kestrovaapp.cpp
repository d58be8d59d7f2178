/*
 * Names the application and runs the main window as a modal dialog; Run returns 0 however it was
 * closed.
 */
#include "kestrovaapp.h"

#include "appicon.h"
#include "dialogs.h"
#include "kestrovadlg.h"

#include <QSettings>

namespace kestrova {

CKestrovaApp::CKestrovaApp(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("Ombrell"));
    setApplicationName(QStringLiteral("Kestrova"));
    setApplicationVersion(QStringLiteral("1.3.0"));
    setWindowIcon(AppIcon());
}

int CKestrovaApp::Run()
{
    // Takes its location from the names set in the constructor, so those must come first.
    QSettings settings;
    CQtDialogs dialogs;
    {
        CKestrovaDlg window(dialogs, SystemServices(), settings);
        window.exec();
    }   // the window stores the recent files as it goes
    return 0;
}

} // namespace kestrova
