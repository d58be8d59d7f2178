#pragma once

#include "document/configdocument.h"
#include "recentfiles.h"
#include "services.h"

#include <QObject>
#include <QString>

class QMenu;
class QWidget;

namespace kestrova {

class IDialogs;

// The file commands of the main window and what they work on: the loaded
// path (empty while no file is loaded), what the loaded file holds that no
// page edits, and the recent files. Messages and dialogs are owned by
// `owner`.
class CFileCommands : public QObject
{
    Q_OBJECT

public:
    static const QString kFileName;   // "cc_config.xml"
    static const QString kFilter;     // the file dialogs' one filter

    CFileCommands(QWidget& owner, PageList pages, IDialogs& dialogs, ClientServices services, QMenu& openMenu);

    const QString& LoadedPath() const { return m_loadedPath; }
    CRecentFiles& Recent() { return m_recent; }

    // The client's own file in its data folder.
    void OnOpenLocal();
    // A file chosen in the open dialog.
    void OnOpenFile();
    // Entry `index` of the recent files; a file that fails to load keeps its place.
    void OnRecentFile(int index);
    // Writes the loaded file, asking for a path when none is loaded, then
    // tells the client to re-read it.
    void OnSave();
    void OnSaveAs();
    // Deletes the loaded file after asking, tells the client, and puts the
    // pages back to their defaults.
    void OnDelete();

signals:
    void loadedPathChanged(const QString& path);

private:
    void Load(const QString& path);
    void SetLoadedPath(const QString& path);
    // The chosen path, or an empty text when the user cancelled.
    QString PromptSaveFile();
    MessageOwner Owner();

    QWidget& m_owner;
    PageList m_pages;
    IDialogs& m_dialogs;
    ClientServices m_services;
    CRecentFiles m_recent;
    QString m_loadedPath;
    // The loaded file's: a load that succeeds replaces it, one that fails
    // leaves it, Delete clears it, Save As writes it to the new file.
    CKeptContent m_kept;
};

} // namespace kestrova
