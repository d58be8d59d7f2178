/*
 * Turns an app_config document into widgets and back. The constructor builds the controls once
 * from the field catalogue; Show() copies a document in and fills them, and Read() moves what they
 * hold back into that copy, which Document() hands out. Edits live in the widgets alone until
 * Read() runs, so a caller has to call Read() before relying on Document(). Adding or removing a
 * row follows the same path: read, change the rows, refill the table.
 */
#include "appconfigeditor.h"

#include "appconfig/appconfigfields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kestrova {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Decides between a check box and a text control. The constructor and Read() have to agree on
// this, because Read() looks each project field up with at() in the map for its kind, and at()
// throws if the path is not there.
bool IsFlag(const AppConfigField& field)
{
    return field.entry->kind == OptionKind::Flag;
}

} // namespace

CAppConfigEditor::CAppConfigEditor(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // The project's own values, one control each, from the catalogue.
    auto* projectBox = new QGroupBox(QStringLiteral("Project"), this);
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
    layout->addWidget(projectBox);

    for (const std::string_view table : {kAppTable, kAppVersionTable}) {
        const auto& fields = AppConfigFields(table);
        auto* box = new QGroupBox(table == kAppTable ? QStringLiteral("Applications (app)")
                                                     : QStringLiteral("Plan-class versions (app_version)"),
                                  this);
        auto* boxLayout = new QVBoxLayout(box);
        auto* widget = new QTableWidget(0, int(fields.size()), box);
        for (int c = 0; c < int(fields.size()); ++c) {
            auto* header = new QTableWidgetItem(Q(fields[std::size_t(c)].path));
            header->setToolTip(Q(std::string(fields[std::size_t(c)].entry->description)));
            widget->setHorizontalHeaderItem(c, header);
        }
        widget->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        boxLayout->addWidget(widget);
        auto* buttons = new QHBoxLayout;
        auto* add = new QPushButton(QStringLiteral("Add"), box);
        auto* remove = new QPushButton(QStringLiteral("Remove"), box);
        // The object names end in the table's name, so the two Add buttons and the two Remove
        // buttons can be told apart with findChild().
        add->setObjectName(QStringLiteral("add_") + Q(std::string(table)));
        remove->setObjectName(QStringLiteral("remove_") + Q(std::string(table)));
        buttons->addWidget(add);
        buttons->addWidget(remove);
        buttons->addStretch();
        boxLayout->addLayout(buttons);
        // The lambda holds a view of the table's name, not a copy of its characters, so the name
        // has to outlive the editor.
        connect(add, &QPushButton::clicked, this, [this, table] { AddRow(table); });
        connect(remove, &QPushButton::clicked, this, [this, table] { RemoveRow(table); });
        (table == kAppTable ? m_apps : m_versions) = widget;
        layout->addWidget(box);
    }
}

// A name other than kAppTable gives the versions table; an unknown name is not reported.
QTableWidget* CAppConfigEditor::Table(std::string_view table) const
{
    return table == kAppTable ? m_apps : m_versions;
}

// Finds text fields only: the path of a flag gives null just as an unknown path does, since check
// boxes are kept in m_projectFlags.
QLineEdit* CAppConfigEditor::ProjectField(const std::string& path) const
{
    const auto it = m_projectFields.find(path);
    return it == m_projectFields.end() ? nullptr : it->second;
}

// The document is copied but the project is kept as a pointer, which AddRow() and RemoveRow() use
// again through FillTable() and Offered(). The project therefore has to stay alive until the next
// Show() replaces it.
void CAppConfigEditor::Show(const CAppConfigDocument& document, const ClientProject* project)
{
    m_document = document;
    m_project = project;
    for (const auto& [path, edit] : m_projectFields) {
        const auto it = m_document.Project().find(path);
        edit->setText(it == m_document.Project().end() ? QString() : Q(it->second));
    }
    for (const auto& [path, box] : m_projectFlags) {
        const auto it = m_document.Project().find(path);
        // Only the exact value "1" ticks the box; a missing path and a value such as "0" both show
        // as unticked.
        box->setChecked(it != m_document.Project().end() && it->second == "1");
    }
    FillTable(kAppTable);
    FillTable(kAppVersionTable);
}

// An empty list tells FillTable() to use a plain text cell instead of a combo box. That happens
// with no project, with a project that has no matching names, and for columns that are neither an
// application name nor a plan class.
QStringList CAppConfigEditor::Offered(std::string_view table, const std::string& field) const
{
    QStringList names;
    if (!m_project)
        return names;
    if ((table == kAppTable && field == "name") || (table == kAppVersionTable && field == "app_name")) {
        for (const std::string& app : m_project->apps)
            names << Q(app);
    } else if (table == kAppVersionTable && field == "plan_class") {
        // Several versions can share a plan class, so each name is listed once, in order of first
        // appearance: "mt", "", "mt", "x" gives "mt", "x".
        for (const ProjectVersion& version : m_project->versions) {
            if (!version.planClass.empty() && !names.contains(Q(version.planClass)))
                names << Q(version.planClass);
        }
    }
    return names;
}

void CAppConfigEditor::FillTable(std::string_view table)
{
    QTableWidget* widget = Table(table);
    const auto& rows = m_document.Rows(table);
    const auto& fields = AppConfigFields(table);
    // Going through zero rows discards the old items and combo boxes. Otherwise a cell that had a
    // combo box and now needs plain text would keep the old widget on top of its new item.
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
                // Being editable lets the box show a stored value that is not among the offered
                // names; setCurrentText() would ignore such a value in a fixed list.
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

// Read() has to come first because FillTable() rebuilds the cells from the document. The refusals
// are not shown here; the new row starts without values and becomes the current one.
void CAppConfigEditor::AddRow(std::string_view table)
{
    QStringList refusals;
    Read(refusals);   // what was typed stays, refused or not
    m_document.Rows(table).emplace_back();
    FillTable(table);
    Table(table)->setCurrentCell(Table(table)->rowCount() - 1, 0);
}

void CAppConfigEditor::RemoveRow(std::string_view table)
{
    const int row = Table(table)->currentRow();
    auto& rows = m_document.Rows(table);
    if (row < 0 || row >= int(rows.size()))
        return;
    QStringList refusals;
    // Read before erasing, while grid rows and document rows still match by index. With row 1
    // erased first, the text of grid row 1 would be written into what had been document row 2.
    Read(refusals);
    rows.erase(rows.begin() + row);
    FillTable(table);
}

bool CAppConfigEditor::Read(QStringList& refusals)
{
    // Blank text removes the path from the values instead of storing an empty string. Accepted
    // text is stored in its normal form; refused text leaves the old value alone and adds a
    // message that starts with the place.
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
        // Rows are paired by index, and the double bound keeps both the grid and the document
        // within range if their counts differ.
        for (int r = 0; r < widget->rowCount() && r < int(rows.size()); ++r) {
            FieldValues& values = rows[std::size_t(r)].values;
            // Rows are counted from 1 for the user, so r = 0 is reported as row 1.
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
                // The cell's widget is asked first, since FillTable() gives a combo box cell no
                // item; a cell with neither reads as blank and clears its value.
                if (const auto* combo = qobject_cast<QComboBox*>(widget->cellWidget(r, c)))
                    text = combo->currentText();
                else if (const QTableWidgetItem* item = widget->item(r, c))
                    text = item->text();
                take(values, field, text, where);
            }
        }
    }
    // The answer covers the whole list, so a caller has to pass it in empty: entries left from an
    // earlier call would also give false.
    return refusals.isEmpty();
}

} // namespace kestrova
