#include "filecommands.h"

#include "dialogs.h"
#include "document/optionpage.h"

#include <QFile>
#include <QFileInfo>

namespace kestrova {

const QString CFileCommands::kFileName = QStringLiteral("cc_config.xml");
const QString CFileCommands::kFilter = QStringLiteral("Kestrova (*.xml)");

namespace {
const QString kSaveCaption = QStringLiteral("Save cc_config.xml");
const QString kDeleteCaption = QStringLiteral("Delete cc_config.xml");
} // namespace

CFileCommands::CFileCommands(QWidget& owner, PageList pages, IDialogs& dialogs, ClientServices services,
                             QMenu& openMenu)
    : m_owner(owner)
    , m_pages(pages)
    , m_dialogs(dialogs)
    , m_services(std::move(services))
    , m_recent(openMenu, [this](int index) { OnRecentFile(index); })
{
}

MessageOwner CFileCommands::Owner()
{
    return [this](const QString& text, const QString& caption, MessageKind kind) {
        m_dialogs.Message(&m_owner, text, caption, kind);
    };
}

void CFileCommands::SetLoadedPath(const QString& path)
{
    m_loadedPath = path;
    if (!path.isEmpty())
        m_recent.Add(path);
    emit loadedPathChanged(path);
}

void CFileCommands::Load(const QString& path)
{
    // The document layer reports success and failure itself.
    SetLoadedPath(LoadDocument(path, m_pages, m_kept, Owner()) ? path : QString());
}

void CFileCommands::OnOpenLocal()
{
    // With no data folder known this is the bare name, in the current folder.
    Load(m_services.dataDirectory() + kFileName);
}

void CFileCommands::OnOpenFile()
{
    const QString path = m_dialogs.OpenFile(&m_owner, kFilter);
    if (!path.isEmpty())
        Load(path);
}

void CFileCommands::OnRecentFile(int index)
{
    if (index < 0 || index >= m_recent.Entries().size())
        return;
    // A copy: loading reorders the list.
    const QString path = m_recent.Entries().at(index);
    Load(path);
}

QString CFileCommands::PromptSaveFile()
{
    return m_dialogs.SaveFile(&m_owner, m_services.dataDirectory() + kFileName, kFilter);
}

void CFileCommands::OnSave()
{
    if (m_loadedPath.isEmpty()) {
        const QString chosen = PromptSaveFile();
        if (chosen.isEmpty())
            return;
        SetLoadedPath(chosen);
    }
    const QString path = m_loadedPath;
    const SaveResult result = SaveDocument(path, m_pages, m_kept);
    if (!result) {
        // The old file is still whole; the client has nothing new to read.
        m_dialogs.Message(&m_owner, QStringLiteral("Failed to save ") + path + QStringLiteral("!\n") + result.error,
                          kSaveCaption, MessageKind::Error);
        return;
    }
    m_services.apply(path, Owner());
}

void CFileCommands::OnSaveAs()
{
    const QString chosen = PromptSaveFile();
    if (chosen.isEmpty())
        return;
    SetLoadedPath(chosen);
    OnSave();
}

void CFileCommands::OnDelete()
{
    const QString path = m_loadedPath;
    if (path.isEmpty()
        || !m_dialogs.AskYesNo(&m_owner, QStringLiteral("Do u want to delete the ") + path + QStringLiteral("?"),
                               kDeleteCaption))
        return;

    QFile file(path);
    // A file that is already gone counts as deleted.
    if (!file.remove() && (QFileInfo::exists(path) || QFileInfo(path).isSymLink())) {
        // Nothing changes: the file stays loaded, with its entry and the
        // pages' values, and the client is not told.
        m_dialogs.Message(&m_owner,
                          QStringLiteral("Failed to delete ") + path + QStringLiteral("!\n") + file.errorString(),
                          kDeleteCaption, MessageKind::Error);
        return;
    }
    m_recent.Remove(path);
    // The client that used the file is told while the path still names it.
    m_services.apply(path, Owner());
    SetLoadedPath(QString());
    m_kept.Clear();
    for (COptionPage* page : m_pages)
        page->ResetControls();
}

} // namespace kestrova
