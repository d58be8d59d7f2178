#include "projectsdlg.h"

#include "appconfig/appconfigfields.h"
#include "document/configdocument.h"
#include "document/visibletext.h"
#include "rpc/appconfigrpc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kestrova {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

bool IsFlag(const AppConfigField& field)
{
    return field.entry->kind == OptionKind::Flag;
}

} // namespace

CProjectsDlg::CProjectsDlg(const QString& dataDir, std::function<std::optional<QString>(const QString&)> rpcPassword,
                           QWidget* parent)
    : QDialog(parent), m_dataDir(dataDir), m_rpcPassword(std::move(rpcPassword))
{
    setWindowTitle(QStringLiteral("Projects: app_config.xml"));
    auto* layout = new QVBoxLayout(this);
    m_dataLabel = new QLabel(this);
    layout->addWidget(m_dataLabel);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    m_projectList = new QListWidget(splitter);
    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);

    // The project's own values, one control each, from the catalogue.
    auto* projectBox = new QGroupBox(QStringLiteral("Project"), right);
    auto* form = new QFormLayout(projectBox);
    for (const AppConfigField& field : AppConfigFields("")) {
        const QString tip = Q(std::string(field.entry->description));
        if (IsFlag(field)) {
            auto* box = new QCheckBox(Q(field.path), projectBox);
            box->setToolTip(tip);
            m_projectFlags[field.path] = box;
            form->addRow(box);
        } else {
            auto* edit = new QLineEdit(projectBox);
            edit->setToolTip(tip);
            m_projectFields[field.path] = edit;
            form->addRow(Q(field.path), edit);
        }
    }
    rightLayout->addWidget(projectBox);

    for (const std::string_view table : {kAppTable, kAppVersionTable}) {
        const auto& fields = AppConfigFields(table);
        auto* box = new QGroupBox(table == kAppTable ? QStringLiteral("Applications (app)")
                                                     : QStringLiteral("Plan-class versions (app_version)"),
                                  right);
        auto* boxLayout = new QVBoxLayout(box);
        auto* widget = new QTableWidget(0, int(fields.size()), box);
        QStringList headers;
        for (int c = 0; c < int(fields.size()); ++c) {
            headers << Q(fields[std::size_t(c)].path);
            auto* header = new QTableWidgetItem(headers.back());
            header->setToolTip(Q(std::string(fields[std::size_t(c)].entry->description)));
            widget->setHorizontalHeaderItem(c, header);
        }
        widget->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        boxLayout->addWidget(widget);
        auto* buttons = new QHBoxLayout;
        auto* add = new QPushButton(QStringLiteral("Add"), box);
        auto* remove = new QPushButton(QStringLiteral("Remove"), box);
        add->setObjectName(QStringLiteral("add_") + Q(std::string(table)));
        remove->setObjectName(QStringLiteral("remove_") + Q(std::string(table)));
        buttons->addWidget(add);
        buttons->addWidget(remove);
        buttons->addStretch();
        boxLayout->addLayout(buttons);
        connect(add, &QPushButton::clicked, this, [this, table] { AddRow(table); });
        connect(remove, &QPushButton::clicked, this, [this, table] { RemoveRow(table); });
        (table == kAppTable ? m_apps : m_versions) = widget;
        rightLayout->addWidget(box);
    }
    m_answer = new QPlainTextEdit(right);
    m_answer->setReadOnly(true);
    m_answer->setMaximumBlockCount(500);
    rightLayout->addWidget(m_answer);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter, 1);

    auto* buttons = new QDialogButtonBox(this);
    m_save = buttons->addButton(QStringLiteral("&Save"), QDialogButtonBox::AcceptRole);
    auto* reload = buttons->addButton(QStringLiteral("&Reload"), QDialogButtonBox::ResetRole);
    buttons->addButton(QDialogButtonBox::Close);
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (Save())
            AskClient();
    });
    connect(reload, &QPushButton::clicked, this, &CProjectsDlg::LoadFile);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    QString error;
    if (!m_dataDir.isEmpty())
        m_projects = ListProjects(m_dataDir, &error);
    m_dataLabel->setText(m_dataDir.isEmpty() ? QStringLiteral("The client's data folder is not known.")
                                             : QStringLiteral("Projects of %1%2")
                                                   .arg(QDir::toNativeSeparators(m_dataDir),
                                                        error.isEmpty() ? QString() : QStringLiteral(": ") + error));
    for (const ClientProject& project : m_projects) {
        auto* item = new QListWidgetItem(project.name.isEmpty() ? project.url : project.name, m_projectList);
        item->setToolTip(project.url.isEmpty() ? project.folder : project.url);
    }
    connect(m_projectList, &QListWidget::currentRowChanged, this, &CProjectsDlg::ChooseProject);
    m_save->setEnabled(false);
    resize(1000, 650);
}

CProjectsDlg::~CProjectsDlg() = default;

QTableWidget* CProjectsDlg::Table(std::string_view table) const
{
    return table == kAppTable ? m_apps : m_versions;
}

QLineEdit* CProjectsDlg::ProjectField(const std::string& path) const
{
    const auto it = m_projectFields.find(path);
    return it == m_projectFields.end() ? nullptr : it->second;
}

QString CProjectsDlg::FilePath() const
{
    return m_project ? QDir(m_project->folder).filePath(kAppConfigFileName) : QString();
}

void CProjectsDlg::ChooseProject(int row)
{
    m_project = row >= 0 && row < int(m_projects.size()) ? &m_projects[std::size_t(row)] : nullptr;
    m_save->setEnabled(m_project != nullptr);
    LoadFile();
}

void CProjectsDlg::LoadFile()
{
    m_document.Clear();
    m_answer->clear();
    const QString path = FilePath();
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        const std::optional<QByteArray> bytes = ReadDocumentFile(path);
        QString error;
        if (!bytes || !m_document.Parse(std::string_view(bytes->constData(), std::size_t(bytes->size())), &error)) {
            m_answer->appendPlainText(QStringLiteral("Failed to load %1: %2").arg(path, bytes ? error : QStringLiteral("cannot read it")));
            m_save->setEnabled(false);
        } else {
            m_answer->appendPlainText(path + QStringLiteral(" has been loaded successfully."));
            for (const QString& note : m_document.ChangesOnSave(std::string_view(bytes->constData(), std::size_t(bytes->size()))))
                m_answer->appendPlainText(VisibleText(note));
        }
    } else if (!path.isEmpty()) {
        m_answer->appendPlainText(QStringLiteral("The project has no app_config.xml yet; Save creates it."));
    }
    for (const auto& [path, edit] : m_projectFields) {
        const auto it = m_document.Project().find(path);
        edit->setText(it == m_document.Project().end() ? QString() : Q(it->second));
    }
    for (const auto& [path, box] : m_projectFlags) {
        const auto it = m_document.Project().find(path);
        box->setChecked(it != m_document.Project().end() && it->second == "1");
    }
    FillTable(kAppTable);
    FillTable(kAppVersionTable);
}

QStringList CProjectsDlg::Offered(std::string_view table, const std::string& field) const
{
    QStringList names;
    if (!m_project)
        return names;
    if ((table == kAppTable && field == "name") || (table == kAppVersionTable && field == "app_name")) {
        for (const std::string& app : m_project->apps)
            names << Q(app);
    } else if (table == kAppVersionTable && field == "plan_class") {
        for (const ProjectVersion& version : m_project->versions) {
            if (!version.planClass.empty() && !names.contains(Q(version.planClass)))
                names << Q(version.planClass);
        }
    }
    return names;
}

void CProjectsDlg::FillTable(std::string_view table)
{
    QTableWidget* widget = Table(table);
    const auto& rows = m_document.Rows(table);
    const auto& fields = AppConfigFields(table);
    widget->setRowCount(0);
    widget->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const FieldValues& values = rows[std::size_t(r)].values;
        for (int c = 0; c < int(fields.size()); ++c) {
            const AppConfigField& field = fields[std::size_t(c)];
            const auto it = values.find(field.path);
            const QString value = it == values.end() ? QString() : Q(it->second);
            const QStringList offered = Offered(table, field.path);
            if (IsFlag(field)) {
                auto* item = new QTableWidgetItem;
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
                item->setCheckState(value == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
                widget->setItem(r, c, item);
            } else if (!offered.isEmpty()) {
                // Names from the client's state, or typed.
                auto* combo = new QComboBox(widget);
                combo->setEditable(true);
                combo->addItems(offered);
                combo->setCurrentText(value);
                widget->setCellWidget(r, c, combo);
            } else {
                widget->setItem(r, c, new QTableWidgetItem(value));
            }
        }
    }
}

void CProjectsDlg::AddRow(std::string_view table)
{
    QStringList refusals;
    ReadControls(refusals);   // what was typed stays, refused or not
    m_document.Rows(table).emplace_back();
    FillTable(table);
    Table(table)->setCurrentCell(Table(table)->rowCount() - 1, 0);
}

void CProjectsDlg::RemoveRow(std::string_view table)
{
    const int row = Table(table)->currentRow();
    auto& rows = m_document.Rows(table);
    if (row < 0 || row >= int(rows.size()))
        return;
    QStringList refusals;
    ReadControls(refusals);
    rows.erase(rows.begin() + row);
    FillTable(table);
}

bool CProjectsDlg::ReadControls(QStringList& refusals)
{
    const auto take = [&](FieldValues& values, const AppConfigField& field, const QString& text, const QString& where) {
        if (text.trimmed().isEmpty()) {
            values.erase(field.path);
            return;
        }
        const TypedField typed = ReadTypedField(field, text);
        if (typed.normal)
            values[field.path] = *typed.normal;
        else
            refusals << where + typed.error;
    };
    for (const AppConfigField& field : AppConfigFields("")) {
        if (IsFlag(field)) {
            if (m_projectFlags.at(field.path)->isChecked())
                m_document.Project()[field.path] = "1";
            else
                m_document.Project().erase(field.path);
        } else {
            take(m_document.Project(), field, m_projectFields.at(field.path)->text(), QString());
        }
    }
    for (const std::string_view table : {kAppTable, kAppVersionTable}) {
        QTableWidget* widget = Table(table);
        auto& rows = m_document.Rows(table);
        const auto& fields = AppConfigFields(table);
        for (int r = 0; r < widget->rowCount() && r < int(rows.size()); ++r) {
            FieldValues& values = rows[std::size_t(r)].values;
            const QString where = QStringLiteral("%1 row %2: ").arg(Q(std::string(table))).arg(r + 1);
            for (int c = 0; c < int(fields.size()); ++c) {
                const AppConfigField& field = fields[std::size_t(c)];
                if (IsFlag(field)) {
                    const QTableWidgetItem* item = widget->item(r, c);
                    if (item && item->checkState() == Qt::Checked)
                        values[field.path] = "1";
                    else
                        values.erase(field.path);
                    continue;
                }
                QString text;
                if (const auto* combo = qobject_cast<QComboBox*>(widget->cellWidget(r, c)))
                    text = combo->currentText();
                else if (const QTableWidgetItem* item = widget->item(r, c))
                    text = item->text();
                take(values, field, text, where);
            }
        }
    }
    return refusals.isEmpty();
}

bool CProjectsDlg::Save()
{
    const QString path = FilePath();
    if (path.isEmpty())
        return false;
    QStringList refusals;
    if (!ReadControls(refusals)) {
        m_answer->setPlainText(QStringLiteral("Not saved:\n") + refusals.join(QLatin1Char('\n')));
        return false;
    }
    if (const SaveResult saved = m_document.Save(path); !saved) {
        m_answer->setPlainText(QStringLiteral("Failed to save %1: %2").arg(path, saved.error));
        return false;
    }
    m_answer->setPlainText(QStringLiteral("Saved %1.").arg(path));
    return true;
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
                // The problem lines first, then everything else it said.
                m_answer->appendPlainText(answer->Text());
                for (const RpcMessage& m : answer->problems)
                    m_answer->appendPlainText(QStringLiteral("! ") + VisibleText(m.body));
                for (const RpcMessage& m : answer->others)
                    m_answer->appendPlainText(QStringLiteral("  ") + VisibleText(m.body));
                emit answered();
            });
        });
    });
}

} // namespace kestrova
