#include "checkdialog.h"

#include "dialogunits.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>

namespace kestrova {

const QString CCheckDlg::kCaption = QStringLiteral("Check cc_config.xml");

namespace {

// The table lists the worst first.
int Rank(Severity severity)
{
    switch (severity) {
    case Severity::Harmful: return 0;
    case Severity::Ignored: return 1;
    case Severity::RestartNeeded: return 2;
    case Severity::Info: return 3;
    }
    return 4;
}

QStyle::StandardPixmap IconOf(Severity severity)
{
    switch (severity) {
    case Severity::Harmful: return QStyle::SP_MessageBoxCritical;
    case Severity::Ignored: return QStyle::SP_MessageBoxWarning;
    case Severity::RestartNeeded: return QStyle::SP_BrowserReload;
    case Severity::Info: break;
    }
    return QStyle::SP_MessageBoxInformation;
}

QTableWidgetItem* Cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

CCheckDlg::CCheckDlg(std::function<std::string()> text, CInstalledVersion::Lookup installedVersion, QWidget* parent)
    : QDialog(parent)
    , m_text(std::move(text))
    , m_installed(std::move(installedVersion))
{
    setWindowTitle(kCaption);

    m_parts.version = new QComboBox(this);
    auto* versionLabel = new QLabel(QStringLiteral("Client &version:"), this);
    versionLabel->setBuddy(m_parts.version);
    m_parts.installed = new QLabel(this);
    m_parts.summary = new QLabel(this);
    m_parts.summary->setWordWrap(true);
    m_parts.source = new QLabel(this);
    m_parts.source->setWordWrap(true);
    for (QLabel* label : {m_parts.installed, m_parts.summary, m_parts.source})
        label->setTextFormat(Qt::PlainText);

    auto* table = m_parts.findings = new QTableWidget(0, ColumnCount, this);
    table->setHorizontalHeaderLabels({QStringLiteral("Severity"), QStringLiteral("Line"), QStringLiteral("Element"),
                                      QStringLiteral("Message")});
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(true);
    table->verticalHeader()->hide();
    // Messages wrap: each row as high as its text at the column's width.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    QHeaderView* header = table->horizontalHeader();
    for (const int column : {SeverityColumn, LineColumn, ElementColumn})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(MessageColumn, QHeaderView::Stretch);

    m_parts.buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(m_parts.buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(versionLabel);
    top->addWidget(m_parts.version);
    top->addWidget(m_parts.installed, 1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(m_parts.source);
    column->addWidget(m_parts.summary);
    column->addWidget(table, 1);
    column->addWidget(m_parts.buttons);
    const QFontMetrics metrics = fontMetrics();
    resize(DialogUnitsX(metrics, 420), DialogUnitsY(metrics, 220));

    FillVersions();
    ShowInstalled();
    connect(m_parts.version, &QComboBox::activated, this, [this] { m_versionChosen = true; });
    connect(m_parts.version, &QComboBox::currentIndexChanged, this, &CCheckDlg::Check);
    connect(&m_installed, &CInstalledVersion::known, this, &CCheckDlg::OnInstalledKnown);
}

void CCheckDlg::FillVersions()
{
    const std::optional<ClientVersion> installed = m_installed.IsKnown() ? m_installed.Version() : std::nullopt;
    const int current = m_parts.version->currentIndex();
    std::optional<ClientVersion> keep;
    if (current >= 0 && (m_versionChosen || !installed))
        keep = m_versions[std::size_t(current)];

    m_versions.assign(KnownVersions().begin(), KnownVersions().end());
    if (installed && std::find(m_versions.begin(), m_versions.end(), *installed) == m_versions.end())
        m_versions.insert(std::upper_bound(m_versions.begin(), m_versions.end(), *installed), *installed);
    const ClientVersion selected = keep.value_or(installed.value_or(NewestKnownVersion()));

    const QSignalBlocker blocker(m_parts.version);
    m_parts.version->clear();
    for (const ClientVersion& version : m_versions) {
        m_parts.version->addItem(version == installed ? version.ToString() + QStringLiteral(" (installed)")
                                                      : version.ToString());
        if (version == selected)
            m_parts.version->setCurrentIndex(m_parts.version->count() - 1);
    }
}

void CCheckDlg::ShowInstalled()
{
    QString text;
    if (!m_installed.IsKnown())
        text = QStringLiteral("Looking for the installed client...");
    else if (m_installed.Version())
        text = QStringLiteral("Installed client: ") + m_installed.Version()->ToString();
    else
        text = QStringLiteral("No installed client was found.");
    m_parts.installed->setText(text);
}

void CCheckDlg::OnInstalledKnown()
{
    FillVersions();
    ShowInstalled();
    Check();
}

void CCheckDlg::Refresh()
{
    m_checked = m_text ? m_text() : std::string();
    m_loaded = m_loadFindings ? m_loadFindings() : std::vector<Finding>();
    m_fileText = m_file ? m_file() : std::string();
    m_checkedUnsaved = m_unsaved && m_unsaved();
    if (m_checkedUnsaved)
        m_parts.source->setText(QStringLiteral(
            "Checked: the text a save would write now, with edits not saved yet. Lines are the file's; an element "
            "the file does not hold yet shows the line of the nearest element around it that it holds."));
    else if (!m_fileText.empty())
        m_parts.source->setText(QStringLiteral("Checked: the loaded file as a save writes it; lines are the file's."));
    else
        m_parts.source->setText(QStringLiteral("Checked: the text a save would write; no file is loaded."));
    Check();
    m_installed.Start();
}

ClientVersion CCheckDlg::Version() const
{
    const int index = m_parts.version->currentIndex();
    return index >= 0 ? m_versions[std::size_t(index)] : NewestKnownVersion();
}

void CCheckDlg::Check()
{
    const ClientVersion version = Version();
    m_findings = m_loaded;
    std::vector<Finding> checked = CheckConfiguration(m_checked, version);
    // The lines of the file the user has, not of the text it would become.
    if (!m_fileText.empty())
        PlaceFindingsIn(m_fileText, checked);
    for (Finding& finding : checked)
        m_findings.push_back(std::move(finding));
    std::stable_sort(m_findings.begin(), m_findings.end(),
                     [](const Finding& a, const Finding& b) { return Rank(a.severity) < Rank(b.severity); });
    m_parts.summary->setText(SummarizeFindings(m_findings, version));

    QTableWidget* table = m_parts.findings;
    table->setRowCount(0);
    table->setRowCount(int(m_findings.size()));
    for (int row = 0; row < table->rowCount(); ++row) {
        const Finding& finding = m_findings[std::size_t(row)];
        QString severity = SeverityName(finding.severity);
        severity[0] = severity[0].toUpper();
        QTableWidgetItem* severityItem = Cell(severity);
        severityItem->setIcon(style()->standardIcon(IconOf(finding.severity), nullptr, this));
        QTableWidgetItem* line = Cell(finding.line > 0 ? QString::number(finding.line) : QString());
        line->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QTableWidgetItem* message = Cell(finding.message);
        message->setToolTip(finding.message);
        table->setItem(row, SeverityColumn, severityItem);
        table->setItem(row, LineColumn, line);
        table->setItem(row, ElementColumn, Cell(finding.element));
        table->setItem(row, MessageColumn, message);
    }
}

} // namespace kestrova
