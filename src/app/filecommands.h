#pragma once

#include "applywatch.h"
#include "clientlink.h"
#include "document/configdocument.h"
#include "recentfiles.h"
#include "services.h"

#include <QObject>
#include <QString>

#include <optional>

class QMenu;
class QSettings;
class QWidget;

namespace kestrova {

class CRpcActivity;
class IDialogs;

// The file commands of the main window and what they work on: the loaded
// path (empty while no file is loaded), what the loaded file holds that no
// page edits, and the recent files. Messages and
// dialogs are owned by `owner`. A path from a file dialog is turned into
// its native form (services.pathStyle) before anything else sees it. The
// loaded configuration may also be a client's, reached over GUI RPC: the
// path line then shows "host:port", and Save sends it back to the client.
class CFileCommands : public QObject
{
    Q_OBJECT

public:
    static const QString kFileName;   // "cc_config.xml"
    static const QString kFilter;     // the file dialogs' one filter

    CFileCommands(QWidget& owner, PageList pages, IDialogs& dialogs, ClientServices services, QMenu& openMenu,
                  CRpcActivity& activity, QSettings& settings);

    // The loaded file's path, or "host:port" for a client's configuration.
    const QString& LoadedPath() const { return m_loadedPath; }
    // The client whose configuration is loaded, if it is one.
    const std::optional<RpcEndpoint>& LoadedClient() const { return m_loadedClient; }
    // What the loaded configuration holds that no page edits.
    const CKeptContent& Kept() const { return m_kept; }
    CRecentFiles& Recent() { return m_recent; }

    // The client's own file in its data folder.
    void OnOpenLocal();
    // A file chosen in the open dialog.
    void OnOpenFile();
    // A client's configuration, over GUI RPC ("From a client...").
    void OnOpenClient();
    // Entry `index` of the recent files; a file that fails to load keeps its place.
    void OnRecentFile(int index);
    // Writes the loaded file, asking for a path when none is loaded, then
    // tells the client to re-read it. A chosen path becomes the loaded one
    // and enters the recent list once the file was written there. A
    // client's configuration goes back to that client.
    void OnSave();
    void OnSaveAs();
    // Deletes the loaded file after asking, tells the client, and puts the
    // pages back to their defaults. Not for a client's configuration.
    void OnDelete();

signals:
    void loadedPathChanged(const QString& path);

private:
    void Load(const QString& path);
    void SetLoadedPath(const QString& path);
    void SetLoadedClient(const RpcEndpoint& endpoint);
    // The chosen path, in a folder that exists, or an empty text when the
    // user cancelled.
    QString PromptSaveFile();
    // Writes the file at `path`; when that worked, makes it the loaded path
    // if `becomesLoaded`, and tells the client.
    void SaveTo(const QString& path, bool becomesLoaded);
    MessageOwner Owner();

    QWidget& m_owner;
    PageList m_pages;
    IDialogs& m_dialogs;
    ClientServices m_services;
    CRecentFiles m_recent;
    QString m_loadedPath;
    std::optional<RpcEndpoint> m_loadedClient;
    // The loaded configuration's (a file's or a client's): a load that succeeds replaces it, one that fails
    // leaves it, Delete clears it, Save As writes it to the new file.
    CKeptContent m_kept;
    CClientLink m_link;
    CApplyWatch m_watch;
};

} // namespace kestrova
