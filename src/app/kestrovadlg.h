#pragma once

#include "links.h"
#include "pages/pageset.h"
#include "services.h"

#include <QDialog>

#include <memory>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QSettings;

namespace kestrova {

class CCheckDlg;
class CApplyDialog;
class CFileCommands;
class CRpcActivity;
class CTabSheet;
class CXButtonXP;
class IDialogs;

// The main window: the loaded path, the option pages on their tabs and the
// row of command buttons with their menus. It loads the client's own file
// before it first appears and stores the recent files when it goes away.
class CKestrovaDlg : public QDialog
{
    Q_OBJECT

public:
    static const QString kCaption;

    CKestrovaDlg(IDialogs& dialogs, ClientServices services, QSettings& settings, QWidget* parent = nullptr);
    ~CKestrovaDlg() override;

    // The window's parts, for tools that show or drive it.
    struct Parts
    {
        QLineEdit* path = nullptr;
        CTabSheet* sheet = nullptr;
        CXButtonXP* help = nullptr;
        QPushButton* remove = nullptr;
        CXButtonXP* save = nullptr;
        CXButtonXP* open = nullptr;
        QPushButton* exit = nullptr;
        CRpcActivity* activity = nullptr;   // the GUI RPC progress line and its Cancel
        QMenu* openMenu = nullptr;
        QMenu* saveMenu = nullptr;
        QMenu* helpMenu = nullptr;
        QAction* applyToClients = nullptr;   // in the Save menu, with its shortcut anywhere in the window
    };
    const Parts& Widgets() const { return m_parts; }
    CFileCommands& Commands() const { return *m_commands; }
    CPageSet& Pages() { return m_pages; }

    // Closes the window (Exit, Esc, the close box, Alt+F4), after asking
    // about edits not saved.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
#ifdef _WIN32
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

private:
    void BuildWindow();
    void AddPages();
    void BuildMenus();
    void FocusFirstControl();
    void ShowLoadedPath(const QString& path);
    // Open, Save and Delete wait while a GUI RPC operation runs.
    void UpdateCommands();
    void OpenLink(Link link);
    void ShowAbout();
    // The Check dialog, made once and kept, so that the installed
    // client's version is looked for once and the chosen one stays.
    void ShowCheck();
    void ApplyToClients();

    IDialogs& m_dialogs;
    ClientServices m_services;
    QSettings& m_settings;
    CPageSet m_pages;
    decltype(m_pages.All()) m_pageList = m_pages.All();
    Parts m_parts;
    std::unique_ptr<CFileCommands> m_commands;
    CCheckDlg* m_check = nullptr;
    CApplyDialog* m_applyDialog = nullptr;   // made when first used, kept for the typed passwords
};

} // namespace kestrova
