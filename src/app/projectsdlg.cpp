#include "projectsdlg.h"

#include "appconfigeditor.h"
#include "clientprojects.h"
#include "dialogs.h"
#include "document/configdocument.h"
#include "document/visibletext.h"
#include "files/configfile.h"
#include "rpc/appconfigrpc.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace kestrova {

namespace {

const QString kSaveCaption = QStringLiteral("Save app_config.xml");

QString Named(const ClientProject& project)
{
    return project.name.isEmpty() ? project.url : project.name;
}

} // namespace

CProjectsDlg::CProjectsDlg(IDialogs& dialogs, const QString& dataDir,
                           std::function<std::optional<QString>(const QString&)> rpcPassword, QWidget* parent)
    : QDialog(parent), m_dataDir(dataDir), m_rpcPassword(std::move(rpcPassword)), m_dialogs(&dialogs)
{
    Build();
    QString error;
    if (!m_dataDir.isEmpty())
        m_projects = ListProjects(m_dataDir, &error);
    if (m_dataDir.isEmpty())
        m_dataLabel->setText(QStringLiteral("The client's data folder is not known."));
    else
        ShowProjects(QDir::toNativeSeparators(m_dataDir), error);
}

CProjectsDlg::CProjectsDlg(IDialogs& dialogs, const RpcEndpoint& client, std::function<std::optional<QString>()> password,
                           QWidget* parent)
    : QDialog(parent), m_dialogs(&dialogs), m_client(new CClientProjects(client, std::move(password), {}, this))
{
    Build();
    m_dataLabel->setText(QStringLiteral("Projects of the client at %1").arg(client.ToString()));
    SetBusy(QStringLiteral("Reading the client's projects..."));
    m_client->ReadProjects([this](const RpcResult<std::vector<ClientProject>>& projects) {
        if (projects)
            m_projects = projects.Value();
        // The label names the client already.
        QString error = projects ? QString() : projects.Failure().text;
        const QString prefix = m_client->Endpoint().ToString() + QStringLiteral(": ");
        if (error.startsWith(prefix))
            error = error.mid(prefix.size());
        ShowProjects(m_client->Endpoint().ToString(), VisibleText(error));
        SetIdle();
    });
}

CProjectsDlg::~CProjectsDlg() = default;

void CProjectsDlg::Build()
{
    setWindowTitle(QStringLiteral("Projects: app_config.xml"));
    auto* layout = new QVBoxLayout(this);
    m_dataLabel = new QLabel(this);
    m_dataLabel->setObjectName(QStringLiteral("source"));
    layout->addWidget(m_dataLabel);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    m_projectList = new QListWidget(splitter);
    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_editor = new CAppConfigEditor(right);
    rightLayout->addWidget(m_editor);
    m_answer = new QPlainTextEdit(right);
    m_answer->setReadOnly(true);
    m_answer->setMaximumBlockCount(500);
    rightLayout->addWidget(m_answer);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter, 1);

    auto* bottom = new QHBoxLayout;
    m_status = new QLabel(this);
    bottom->addWidget(m_status, 1);
    auto* buttons = new QDialogButtonBox(this);
    m_save = buttons->addButton(QStringLiteral("&Save"), QDialogButtonBox::AcceptRole);
    m_reload = buttons->addButton(QStringLiteral("&Reload"), QDialogButtonBox::ResetRole);
    buttons->addButton(QDialogButtonBox::Close);
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (Save() && !Remote())
            AskClient();
    });
    connect(m_reload, &QPushButton::clicked, this, [this] { Remote() ? LoadFromClient(false) : LoadFile(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);

    connect(m_projectList, &QListWidget::currentRowChanged, this, &CProjectsDlg::ChooseProject);
    m_save->setEnabled(false);
    m_reload->setEnabled(false);
    resize(1000, 650);
}

void CProjectsDlg::ShowProjects(const QString& source, const QString& error)
{
    m_dataLabel->setText(QStringLiteral("Projects of %1%2")
                             .arg(source, error.isEmpty() ? QString() : QStringLiteral(": ") + error));
    for (const ClientProject& project : m_projects) {
        auto* item = new QListWidgetItem(Named(project), m_projectList);
        item->setToolTip(project.url.isEmpty() ? project.folder : project.url);
    }
}

QTableWidget* CProjectsDlg::Table(std::string_view table) const
{
    return m_editor->Table(table);
}

QLineEdit* CProjectsDlg::ProjectField(const std::string& path) const
{
    return m_editor->ProjectField(path);
}

QString CProjectsDlg::FilePath() const
{
    return m_project && !Remote() && !m_project->folder.isEmpty() ? QDir(m_project->folder).filePath(kAppConfigFileName)
                                                                    : QString();
}

void CProjectsDlg::SetBusy(const QString& what)
{
    m_busy = true;
    m_status->setText(what);
    for (QWidget* w : {static_cast<QWidget*>(m_projectList), static_cast<QWidget*>(m_editor),
                       static_cast<QWidget*>(m_save), static_cast<QWidget*>(m_reload)})
        w->setEnabled(false);
}

void CProjectsDlg::SetIdle()
{
    m_busy = false;
    m_status->clear();
    m_projectList->setEnabled(true);
    m_editor->setEnabled(true);
    m_reload->setEnabled(m_project != nullptr);
    emit idle();
}

void CProjectsDlg::ChooseProject(int row)
{
    m_project = row >= 0 && row < int(m_projects.size()) ? &m_projects[std::size_t(row)] : nullptr;
    m_save->setEnabled(m_project != nullptr);
    m_reload->setEnabled(m_project != nullptr);
    if (Remote())
        LoadFromClient(false);
    else
        LoadFile();
}

void CProjectsDlg::LoadFile()
{
    CAppConfigDocument document;
    m_answer->clear();
    m_loaded.reset();
    if (m_project && m_project->folder.isEmpty()) {
        m_answer->appendPlainText(QStringLiteral("%1 has no folder Kestrova may use: %2.")
                                      .arg(VisibleText(Named(*m_project)), m_project->folderProblem));
        m_save->setEnabled(false);
        m_editor->Show(document, m_project);
        return;
    }
    const QString path = FilePath();
    if (!path.isEmpty()) {
        const FileContent content = ReadConfigFile(path);
        QString error;
        if (content.IsMissing()) {
            m_loaded.emplace(std::nullopt);
            m_answer->appendPlainText(QStringLiteral("The project has no app_config.xml yet; Save creates it."));
        } else if (!content.IsRead()
                   || !document.Parse(std::string_view(content.bytes.constData(), std::size_t(content.bytes.size())),
                                      &error)) {
            m_answer->appendPlainText(QStringLiteral("Failed to load %1: %2").arg(path, content.IsRead() ? error : content.error));
            m_save->setEnabled(false);
        } else {
            m_loaded.emplace(content.bytes);
            m_answer->appendPlainText(path + QStringLiteral(" has been loaded successfully."));
            for (const QString& note :
                 document.ChangesOnSave(std::string_view(content.bytes.constData(), std::size_t(content.bytes.size()))))
                m_answer->appendPlainText(VisibleText(note));
        }
    }
    m_editor->Show(document, m_project);
}

void CProjectsDlg::LoadFromClient(bool keepAnswer)
{
    if (!keepAnswer)
        m_answer->clear();
    m_editor->Show(CAppConfigDocument(), m_project);
    if (!m_project)
        return;
    const QString where = QStringLiteral("app_config.xml of %1 on %2").arg(Named(*m_project), m_client->Endpoint().ToString());
    SetBusy(QStringLiteral("Reading %1...").arg(where));
    m_client->ReadFile(m_project->url, [this, where, keepAnswer](const RpcResult<std::optional<QByteArray>>& file) {
        CAppConfigDocument document;
        QString error;
        bool good = true;
        if (!file) {
            m_answer->appendPlainText(QStringLiteral("Failed to load %1: %2").arg(where, VisibleText(file.Failure().text)));
            good = false;
        } else if (!file.Value()) {
            if (!keepAnswer)
                m_answer->appendPlainText(QStringLiteral("The project has no app_config.xml on the client yet; Save has "
                                                         "the client write one."));
        } else if (const QByteArray& bytes = *file.Value();
                   !document.Parse(std::string_view(bytes.constData(), std::size_t(bytes.size())), &error)) {
            m_answer->appendPlainText(QStringLiteral("Failed to load %1: %2").arg(where, error));
            good = false;
        } else if (!keepAnswer) {
            m_answer->appendPlainText(where + QStringLiteral(" has been loaded successfully."));
            for (const QString& note : document.ChangesOnSave(std::string_view(bytes.constData(), std::size_t(bytes.size()))))
                m_answer->appendPlainText(VisibleText(note));
        }
        m_editor->Show(document, m_project);
        SetIdle();
        // A file that failed to load is not replaced by an empty one.
        m_save->setEnabled(good);
        if (keepAnswer)
            emit answered();
    });
}

bool CProjectsDlg::Save()
{
    if (!m_project || m_busy)
        return false;
    QStringList refusals;
    if (!m_editor->Read(refusals)) {
        m_answer->setPlainText(QStringLiteral("Not saved:\n") + refusals.join(QLatin1Char('\n')));
        return false;
    }
    if (!Remote())
        return SaveFile();

    const QString client = m_client->Endpoint().ToString();
    if (!m_rewriteAgreed) {
        const QString question =
            QStringLiteral("The client at %1 does not store the file as it is sent: it reads it and writes "
                           "app_config.xml again with its own writer. Comments, elements it does not know and the "
                           "file's layout are lost, a value it does not take is written as its default, and an application "
                           "without GPU shares gets a gpu_usage of 0, which the client then reports as a problem.\n\n"
                           "Send the file to the client?")
                .arg(client);
        if (!m_dialogs->AskYesNo(this, question, kSaveCaption)) {
            m_answer->setPlainText(QStringLiteral("Nothing was sent."));
            return false;
        }
        m_rewriteAgreed = true;
    }
    m_answer->setPlainText(QStringLiteral("Sending app_config.xml of %1 to %2...").arg(Named(*m_project), client));
    SetBusy(QStringLiteral("Sending app_config.xml to %1 and asking it to re-read its files...").arg(client));
    const std::string text = m_editor->Document().Render();
    m_client->WriteFile(*m_project, QByteArray::fromStdString(text), [this](const RpcResult<AppConfigAnswer>& answer) {
        if (!answer) {
            m_answer->appendPlainText(QStringLiteral("Failed to send the file: ") + VisibleText(answer.Failure().text));
            SetIdle();
            m_save->setEnabled(true);
            emit answered();
            return;
        }
        ShowAnswer(answer.Value());
        // What the client wrote, as it has it now.
        LoadFromClient(true);
    });
    return true;
}

bool CProjectsDlg::SaveFile()
{
    const QString path = FilePath();
    if (path.isEmpty()) {
        if (m_project)
            m_answer->setPlainText(QStringLiteral("Not saved: %1 has no folder Kestrova may use: %2.")
                                       .arg(VisibleText(Named(*m_project)), m_project->folderProblem));
        return false;
    }
    const std::string text = m_editor->Document().Render();
    SaveRequest request;
    request.text = [&text](const FileContent&) { return std::optional<std::string>(text); };
    request.writeUnchanged = true;
    request.loadable = CAppConfigDocument::IsLoadable;
    if (m_loaded) {
        request.expected = *m_loaded;
        request.confirmChange = [this, &path](const FileContent& now) {
            const QString question =
                now.IsMissing() ? QStringLiteral("%1 has been deleted since it was loaded. Save it again?").arg(path)
                                : QStringLiteral("%1 has been changed on disk since it was loaded. Saving replaces those "
                                                 "changes with what the dialog shows. Save anyway?")
                                      .arg(path);
            return m_dialogs && m_dialogs->AskYesNo(this, question, kSaveCaption);
        };
    }
    const FileResult saved = SaveConfigFile(path, request);
    if (saved.outcome == FileOutcome::Declined) {
        m_answer->setPlainText(QStringLiteral("Nothing was saved."));
        return false;
    }
    if (!saved) {
        m_answer->setPlainText(saved.Message(QStringLiteral("save"), path));
        return false;
    }
    m_loaded.emplace(QByteArray::fromStdString(text));
    const QString said = saved.Message(QStringLiteral("save"), path);
    m_answer->setPlainText(QStringLiteral("Saved %1.").arg(path) + (said.isEmpty() ? QString() : u'\n' + said));
    return true;
}

void CProjectsDlg::ShowAnswer(const AppConfigAnswer& answer)
{
    // The problem lines first, then everything else it said.
    m_answer->appendPlainText(answer.Text());
    for (const RpcMessage& m : answer.problems)
        m_answer->appendPlainText(QStringLiteral("! ") + VisibleText(m.body));
    for (const RpcMessage& m : answer.others)
        m_answer->appendPlainText(QStringLiteral("  ") + VisibleText(m.body));
}

void CProjectsDlg::AskClient()
{
    delete m_rpc;
    m_rpc = new CRpcClient({}, this);
    m_answer->appendPlainText(QStringLiteral("Asking the client to re-read its files..."));
    const QString projectName = m_project ? m_project->name : QString();
    const std::optional<QString> password = m_rpcPassword ? m_rpcPassword(m_dataDir) : std::nullopt;
    CRpcClient* rpc = m_rpc;
    const auto fail = [this](const RpcFailure& failure) {
        m_answer->appendPlainText(QStringLiteral("The client was not told: ") + VisibleText(failure.text));
        emit answered();
    };
    rpc->Connect(m_endpoint, [this, rpc, password, projectName, fail](const RpcResult<RpcDone>& c) {
        if (!c)
            return fail(c.Failure());
        rpc->Authorize(password.value_or(QString()), [this, rpc, projectName, fail](const RpcResult<RpcDone>& a) {
            if (!a)
                return fail(a.Failure());
            ReadAppConfigAnswer(*rpc, projectName, [this, fail](const RpcResult<AppConfigAnswer>& answer) {
                if (!answer)
                    return fail(answer.Failure());
                ShowAnswer(answer.Value());
                emit answered();
            });
        });
    });
}

} // namespace kestrova
