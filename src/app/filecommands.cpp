#include "filecommands.h"

#include "loadchanges.h"

#include "cliententry.h"
#include "dialogs.h"
#include "document/optionpage.h"
#include "document/xmltext.h"
#include "files/configfile.h"
#include "platform/savelock.h"
#include "rpcactivity.h"
#include "savetext.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace kestrova {

const QString CFileCommands::kFileName = QStringLiteral("cc_config.xml");
const QString CFileCommands::kFilter =
    QStringLiteral("BOINC client configuration (cc_config.xml);;All files (*)");

namespace {
const QString kSaveCaption = QStringLiteral("Save cc_config.xml");
const QString kDeleteCaption = QStringLiteral("Delete cc_config.xml");

} // namespace

CFileCommands::CFileCommands(QWidget& owner, PageList pages, IDialogs& dialogs, ClientServices services,
                             QMenu& openMenu, CRpcActivity& activity, QSettings& settings)
    : m_owner(owner)
    , m_pages(pages)
    , m_dialogs(dialogs)
    , m_services(std::move(services))
    , m_activity(activity)
    , m_recent(openMenu, [this](int index) { OnRecentFile(index); }, m_services.pathStyle)
    , m_link(owner, pages, m_kept, dialogs, m_services, activity, settings)
    , m_watch(owner, dialogs, m_services, activity)
{
    connect(&m_link, &CClientLink::loaded, this, &CFileCommands::SetLoadedClient);
    connect(&m_link, &CClientLink::loadFailed, this, [this] { SetLoadedPath(QString()); });
    connect(&m_link, &CClientLink::sent, this, [this](const QByteArray& text) { m_saved = text.toStdString(); });
    // What the pages show before any load: their start state.
    m_saved = RenderSaveText(m_pages, m_kept).text;
}

bool CFileCommands::IsModified()
{
    return RenderSaveText(m_pages, m_kept).text != m_saved;
}

bool CFileCommands::ConfirmDiscard()
{
    if (!IsModified())
        return true;
    const QString what = m_loadedPath.isEmpty() ? QStringLiteral("The configuration") : m_loadedPath;
    switch (m_dialogs.AskSaveChanges(&m_owner,
                                     what + QStringLiteral(" has changes that are not saved. Save them first?"),
                                     kSaveCaption)) {
    case SaveChoice::Discard: return true;
    case SaveChoice::Cancel: return false;
    case SaveChoice::Save: break;
    }
    OnSave();
    // A save that failed, was refused or still runs (to a client) keeps
    // the edits where they are.
    return !m_activity.IsBusy() && !IsModified();
}

MessageOwner CFileCommands::Owner()
{
    return [this](const QString& text, const QString& caption, MessageKind kind) {
        m_dialogs.Message(&m_owner, text, caption, kind);
    };
}

CFileCommands::DiskState CFileCommands::StateOf(const QString& path, const std::optional<QByteArray>& content)
{
    DiskState state;
    state.exists = content.has_value();
    if (content) {
        state.size = content->size();
        state.hash = QCryptographicHash::hash(*content, QCryptographicHash::Sha256);
        state.modified = QFileInfo(path).lastModified();
    }
    return state;
}

void CFileCommands::SetLoadedPath(const QString& path, bool remember)
{
    m_link.Forget();
    m_loadedClient.reset();
    m_onDisk.reset();
    m_fileText.clear();
    m_loadedPath = path;
    if (!path.isEmpty() && remember)
        m_recent.Add(path);
    emit loadedPathChanged(path);
}

void CFileCommands::SetLoadedClient(const RpcEndpoint& endpoint)
{
    m_onDisk.reset();
    m_loadedClient = endpoint;
    m_loadedPath = endpoint.ToString();
    m_saved = RenderSaveText(m_pages, m_kept).text;
    m_recent.Add(ClientEntry(endpoint));
    emit loadedPathChanged(m_loadedPath);
}

void CFileCommands::Load(const QString& path, bool missingIsNormal)
{
    // The document layer reports success and failure itself; then what
    // the pages cannot show as the client reads it, if anything.
    m_activity.ShowLine(QString());
    FileContent content;
    {
        // Not in the middle of a save that writes in place.
        const CSaveLock lock = CSaveLock::Acquire(path.toStdU16String());
        content = ReadConfigFile(path);
    }
    m_loadChanges.clear();
    if (content.IsMissing() && missingIsNormal) {
        LoadMissing(path);
        return;
    }
    if (!content.IsRead()) {
        const QString why = content.IsMissing() ? QStringLiteral("There is no such file.") : content.error;
        m_dialogs.Message(&m_owner, QStringLiteral("Failed to load ") + path + QStringLiteral("!\n") + why,
                          kLoadCaption, MessageKind::Error);
        SetLoadedPath(QString());
        return;
    }
    bool loaded = ParseDocument(content.bytes, path, m_pages, m_kept, Owner());
    QByteArray shown = content.bytes;   // what the pages were loaded from
    if (!loaded) {
        // A save that was cut short may have left the file so; its old
        // content is in the recovery copy.
        if (const std::optional<QByteArray> copy = OfferRecoveryCopy(path)) {
            loaded = ParseDocument(*copy, path, m_pages, m_kept, [](const QString&, const QString&, MessageKind) {});
            shown = *copy;
        }
    }
    SetLoadedPath(loaded ? path : QString());
    if (loaded) {
        // Changed on disk is judged against the file as it is, also when
        // the pages show its recovery copy.
        m_onDisk = StateOf(path, content.bytes);
        m_fileText = content.bytes;
        // What the pages show now is what a save writes unless edited; the
        // same text tells what a save would change in what the client reads.
        m_saved = RenderSaveText(m_pages, m_kept).text;
        m_loadChanges = CompareReadings(std::string_view(shown.constData(), std::size_t(shown.size())), m_saved);
    }
    // Where the client stops reading the file, then what a save changes.
    QStringList notes;
    if (loaded) {
        for (const CKeptContent::Moved& moved : m_kept.MovedMarkup())
            notes << DescribeMoved(moved);
    }
    if (const QString changes = LoadChangesText(m_loadChanges); !changes.isEmpty())
        notes << changes;
    if (!notes.isEmpty())
        m_dialogs.Message(&m_owner, notes.join(u'\n'), kLoadCaption, MessageKind::Information);
}

void CFileCommands::LoadMissing(const QString& path)
{
    // The client runs on its defaults without the file: so do the pages,
    // and Save makes the file where the client reads it.
    m_kept.Clear();
    for (COptionPage* page : m_pages)
        page->ResetControls();
    // Not a recent file until there is one.
    SetLoadedPath(path, false);
    m_onDisk = StateOf(path, std::nullopt);
    m_saved = RenderSaveText(m_pages, m_kept).text;
    m_dialogs.Message(&m_owner,
                      QStringLiteral("There is no %1 yet, so the client runs on its defaults, which the pages show. "
                                     "Save creates the file.")
                          .arg(path),
                      kLoadCaption, MessageKind::Information);
}

std::optional<QByteArray> CFileCommands::OfferRecoveryCopy(const QString& path)
{
    const std::optional<RecoveryCopy> copy = RecoveryCopyOf(path);
    if (!copy)
        return std::nullopt;
    const QString question =
        QStringLiteral("A save of %1 was cut short on %2, and the file may be incomplete. The save kept a copy of "
                       "what the file held before at %3.\n\nLoad that copy? Save then writes it back.")
            .arg(path, copy->made, copy->path);
    if (!m_dialogs.AskYesNo(&m_owner, question, kLoadCaption))
        return std::nullopt;
    const FileContent content = ReadConfigFile(copy->path);
    if (!content.IsRead() || !IsLoadable(content.bytes)) {
        m_dialogs.Message(&m_owner,
                          QStringLiteral("The copy %1 does not load either.").arg(copy->path)
                              + (content.error.isEmpty() ? QString() : u'\n' + content.error),
                          kLoadCaption, MessageKind::Error);
        return std::nullopt;
    }
    return content.bytes;
}

void CFileCommands::OnOpenLocal()
{
    if (!ConfirmDiscard())
        return;
    const QString folder = m_services.dataDirectory();
#ifndef _WIN32
    // Without a data folder there is no local file: the current folder is
    // wherever the editor was started, not the client's.
    if (folder.isEmpty()) {
        m_dialogs.Message(&m_owner,
                          QStringLiteral("The BOINC client's data folder was not found, so there is no local "
                                         "cc_config.xml to load. Open a file or a client from the Open menu."),
                          kLoadCaption, MessageKind::Error);
        SetLoadedPath(QString());
        return;
    }
#endif
    // On Windows, with no data folder known, the bare name in the current
    // folder: a client run without an installation keeps its data there.
    Load(folder + kFileName, true);
}

void CFileCommands::OnOpenFile()
{
    if (!ConfirmDiscard())
        return;
    const QString path =
        NativePath(m_dialogs.OpenFile(&m_owner, m_services.dataDirectory(), kFilter), m_services.pathStyle);
    if (!path.isEmpty())
        Load(path);
}

void CFileCommands::OnOpenClient()
{
    if (ConfirmDiscard())
        m_link.OnOpenClient();
}

void CFileCommands::OnRecentFile(int index)
{
    if (index < 0 || index >= m_recent.Entries().size())
        return;
    // A copy: loading reorders the list.
    const QString path = m_recent.Entries().at(index);
    if (!ConfirmDiscard())
        return;
    if (IsClientEntry(path)) {
        if (const std::optional<RpcEndpoint> client = ParseClientEntry(path))
            m_link.Reopen(*client);
        else
            m_dialogs.Message(&m_owner, path + QStringLiteral(" names no client."), kLoadCaption, MessageKind::Error);
        return;
    }
    Load(path);
}

QString CFileCommands::PromptSaveFile()
{
    for (;;) {
        const QString chosen =
            NativePath(m_dialogs.SaveFile(&m_owner, m_services.dataDirectory() + kFileName, kFilter),
                       m_services.pathStyle);
        if (chosen.isEmpty())
            return chosen;
        // The dialog also takes a name in a folder that does not exist; such
        // a name is refused and the dialog comes back.
        const QString folder = FolderOf(chosen, m_services.pathStyle);
        if (folder.isEmpty() || QFileInfo(folder).isDir())
            return chosen;
        m_dialogs.Message(&m_owner,
                          QStringLiteral("Cannot save ") + chosen + QStringLiteral("!\nThe folder ") + folder
                              + QStringLiteral(" does not exist."),
                          kSaveCaption, MessageKind::Error);
    }
}

void CFileCommands::OnSave()
{
    if (m_loadedClient) {
        m_link.Send();
        return;
    }
    if (!m_loadedPath.isEmpty()) {
        SaveTo(m_loadedPath, false);
        return;
    }
    const QString chosen = PromptSaveFile();
    if (!chosen.isEmpty())
        SaveTo(chosen, true);
}

void CFileCommands::OnSaveAs()
{
    const QString chosen = PromptSaveFile();
    if (!chosen.isEmpty())
        SaveTo(chosen, true);
}

void CFileCommands::SaveTo(const QString& path, bool becomesLoaded)
{
    // Only the loaded file is compared with what it was: a path chosen in
    // the save dialog has been agreed to there.
    // Nothing is written where a page refuses to be saved; the values it
    // left out otherwise are said now and in the account of the save.
    const SaveText save = RenderSaveText(m_pages, m_kept);
    if (!ShowSaveRefusals(save, m_dialogs, m_owner))
        return;
    const bool compare = !becomesLoaded && path == m_loadedPath && m_onDisk;
    SaveRequest request;
    request.text = [&save](const FileContent&) { return std::optional<std::string>(save.text); };
    // A plain save always writes: the client is told in any case.
    request.writeUnchanged = true;
    // A file that did not load is kept before it is replaced.
    request.loadable = IsLoadable;
    if (compare) {
        request.expected = m_onDisk->exists ? std::optional<QByteArray>(m_fileText) : std::nullopt;
        request.confirmChange = [this, &path](const FileContent& now) {
            const QString question =
                !now.IsMissing()
                    ? path + QStringLiteral(" has been changed on disk since it was loaded (last modified %1). "
                                            "Saving replaces those changes with what the window shows. Save anyway?")
                                 .arg(QFileInfo(path).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                    : path + QStringLiteral(" has been deleted since it was loaded. Save it again?");
            return m_dialogs.AskYesNo(&m_owner, question, kSaveCaption);
        };
    }
    const FileResult result = SaveConfigFile(path, request);
    if (result.outcome == FileOutcome::Declined)
        return;
    if (!result) {
        // The old file is still whole; the client has nothing new to read,
        // and the loaded path and the recent list go on naming what they did.
        m_dialogs.Message(&m_owner, result.Message(QStringLiteral("save"), path), kSaveCaption, MessageKind::Error);
        return;
    }
    const std::string& text = save.text;
    const std::optional<QByteArray>& previous = result.previous;
    if (const QString said = result.Message(QStringLiteral("save"), path); !said.isEmpty())
        m_dialogs.Message(&m_owner, said, kSaveCaption, MessageKind::Information);
    // Only a file that was written becomes the loaded one; the client's
    // own file, loaded while it did not exist, now enters the recent list.
    if (becomesLoaded)
        SetLoadedPath(path);
    else if (!result.previous)
        m_recent.Add(path);
    m_onDisk = StateOf(path, QByteArray::fromStdString(text));
    m_saved = text;
    m_fileText = QByteArray::fromStdString(text);
    const QStringList notWritten = save.NotWritten();
    // Said briefly unless something was left out; the client's account
    // of the re-read, if one follows, takes the line over.
    const QString line = QStringLiteral("Saved ") + path + u'.' + NotWrittenText(notWritten);
    m_activity.ShowLine(line);
    if (notWritten.isEmpty()) {
        QTimer::singleShot(kSavedLineMs, this, [this, line] {
            if (m_activity.Line() == line)
                m_activity.ShowLine(QString());
        });
    }
    m_watch.Follow(m_services.apply(path, Owner()), path, previous.value_or(QByteArray()), notWritten);
}

void CFileCommands::OnDelete()
{
    const QString path = m_loadedPath;
    if (path.isEmpty() || m_loadedClient
        || !m_dialogs.AskYesNo(&m_owner, QStringLiteral("Do u want to delete the ") + path + QStringLiteral("?"),
                               kDeleteCaption))
        return;

    const FileResult result = DeleteConfigFile(path);
    // A file that is already gone counts as deleted.
    if (!result) {
        // Nothing changes: the file stays loaded, with its entry and the
        // pages' values, and the client is not told.
        m_dialogs.Message(&m_owner, result.Message(QStringLiteral("delete"), path), kDeleteCaption, MessageKind::Error);
        return;
    }
    const QByteArray previous = result.previous.value_or(QByteArray());
    if (!result.backup.isEmpty())
        m_activity.ShowLine(QStringLiteral("Deleted %1; a copy of what it held is kept at %2.").arg(path, result.backup));
    m_recent.Remove(path);
    // The client that used the file is told while the path still names it.
    m_watch.Follow(m_services.apply(path, Owner()), path, previous, {}, ApplyWatchKind::Deleted);
    SetLoadedPath(QString());
    m_kept.Clear();
    for (COptionPage* page : m_pages)
        page->ResetControls();
    m_saved = RenderSaveText(m_pages, m_kept).text;
}

} // namespace kestrova
