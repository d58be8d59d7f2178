#pragma once

#include "applywatch.h"
#include "clientlink.h"
#include "document/configdocument.h"
#include "recentfiles.h"
#include "services.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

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
    // Its password, for another connection to it; none when the user gave none.
    std::optional<QString> LoadedClientPassword() { return m_link.LoadedPassword(); }
    // What the loaded configuration holds that no page edits.
    const CKeptContent& Kept() const { return m_kept; }
    // What a save without edits would change in what the client reads
    // from the loaded configuration, as the load found it.
    const std::vector<ReadingChange>& LoadChanges() const
    {
        return m_loadedClient ? m_link.LoadChanges() : m_loadChanges;
    }
    CRecentFiles& Recent() { return m_recent; }
    // The loaded configuration's text as it is where it lives: the file as
    // loaded or last saved, or the client's as read or last sent; empty
    // while none is loaded.
    QByteArray LoadedText() const { return m_loadedClient ? m_link.ClientText() : m_fileText; }

    // Whether the pages hold edits not saved: what a save would write now
    // differs from what the last load showed or the last save wrote.
    bool IsModified();
    // Before the pages' edits are lost (another load, the window closing):
    // with edits not saved, asks whether to save them first. False when
    // the user cancelled, or chose to save and the edits are not saved
    // after all (refused, failed, or still on their way to a client).
    bool ConfirmDiscard();
    // How long the status line says "Saved" after a plain save.
    static constexpr int kSavedLineMs = 4000;

    // The client's own file in its data folder. This and the other loads
    // first ask about edits not saved (ConfirmDiscard), and clear the
    // status line.
    void OnOpenLocal();
    // A file chosen in the open dialog, which starts in the client's data folder.
    void OnOpenFile();
    // A client's configuration, over GUI RPC ("From a client...").
    void OnOpenClient();
    // Entry `index` of the recent files; a file that fails to load keeps its place.
    void OnRecentFile(int index);
    // Writes the loaded file, asking for a path when none is loaded, then
    // tells the client to re-read it. A chosen path becomes the loaded one
    // and enters the recent list once the file was written there. A
    // client's configuration goes back to that client. When the loaded
    // file has changed on disk since it was loaded or last saved (another
    // program saved it, or deleted it), the user is asked first whether to
    // replace it. Each save holds the file's save lock (platform/savelock.h)
    // from reading what is on disk to replacing it, but not while asking.
    void OnSave();
    void OnSaveAs();
    // Deletes the loaded file after asking, tells the client, and puts the
    // pages back to their defaults. Not for a client's configuration.
    void OnDelete();

signals:
    void loadedPathChanged(const QString& path);

private:
    // The loaded file as it was on disk when it was loaded or saved.
    // Content decides whether it changed since: a file saved again with
    // the same content (or only touched) has lost nothing, and two writes
    // within the clock's resolution may leave the time as it was. The
    // time goes into the question.
    struct DiskState
    {
        bool exists = false;
        qint64 size = 0;
        QByteArray hash;   // SHA-256
        QDateTime modified;
        bool SameContent(const DiskState& other) const
        {
            return exists == other.exists && size == other.size && hash == other.hash;
        }
    };
    static DiskState StateOf(const QString& path, const std::optional<QByteArray>& content);

    // Loads the file at `path`. `missingIsNormal`: the client's own file,
    // which the client runs without on its defaults (LoadMissing).
    void Load(const QString& path, bool missingIsNormal = false);
    // No file at `path`: the client's defaults, and Save creates it.
    void LoadMissing(const QString& path);
    // For a file that does not parse: asks whether to load the recovery
    // copy a save that was cut short left of it; its bytes when the user
    // agreed and it loads.
    std::optional<QByteArray> OfferRecoveryCopy(const QString& path);
    // `remember`: the path enters the recent list.
    void SetLoadedPath(const QString& path, bool remember = true);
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
    CRpcActivity& m_activity;
    CRecentFiles m_recent;
    QString m_loadedPath;
    std::optional<RpcEndpoint> m_loadedClient;
    std::optional<DiskState> m_onDisk;   // while a file is loaded
    // The loaded configuration's (a file's or a client's): a load that succeeds replaces it, one that fails
    // leaves it, Delete clears it, Save As writes it to the new file.
    CKeptContent m_kept;
    std::vector<ReadingChange> m_loadChanges;
    // What a save would have written when the pages were last loaded or
    // saved (or reset); the pages hold edits not saved while a save would
    // write something else. Exact, and costs one rendering per question.
    std::string m_saved;
    QByteArray m_fileText;   // the loaded file's
    CClientLink m_link;
    CApplyWatch m_watch;
};

} // namespace kestrova
