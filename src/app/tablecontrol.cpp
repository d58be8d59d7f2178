#include "tablecontrol.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <set>

namespace kestrova {

namespace {

// Cells of a column with choices: an editable drop-down of the choices.
class CChoiceDelegate : public QStyledItemDelegate
{
public:
    CChoiceDelegate(const QStringList& choices, QObject* parent) : QStyledItemDelegate(parent), m_choices(choices) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->addItems(m_choices);
        combo->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QComboBox*>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }

private:
    QStringList m_choices;
};

// Plain cells: a line edit without the default length limit.
class CTextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->setMaxLength(std::numeric_limits<int>::max());
        return editor;
    }
};

} // namespace

CTableControl::CTableControl(const ControlSpec& control, QWidget* parent)
    : QWidget(parent)
    , m_columns(control.columns)
    , m_table(new QTableWidget(0, int(control.columns.size()), this))
    , m_add(new QPushButton(tr("Add"), this))
    , m_remove(new QPushButton(tr("Remove"), this))
{
    m_table->setItemDelegate(new CTextDelegate(m_table));
    for (int c = 0; c < int(m_columns.size()); ++c) {
        const TableColumn& column = m_columns[std::size_t(c)];
        auto* header = new QTableWidgetItem(column.title);
        header->setToolTip(column.toolTip);
        m_table->setHorizontalHeaderItem(c, header);
        if (!column.choices.isEmpty())
            m_table->setItemDelegateForColumn(c, new CChoiceDelegate(column.choices, m_table));
        m_table->setColumnHidden(c, column.hidden);
    }
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setVisible(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_table->setTabKeyNavigation(false);
    if (control.toolTip)
        m_table->setToolTip(QString::fromUtf8(control.toolTip));

    m_add->setAccessibleName(tr("Add a row to %1").arg(QString::fromUtf8(control.text ? control.text : "")));
    m_remove->setAccessibleName(tr("Remove the selected rows of %1").arg(QString::fromUtf8(control.text ? control.text : "")));
    connect(m_add, &QPushButton::clicked, this, &CTableControl::AddRow);
    connect(m_remove, &QPushButton::clicked, this, &CTableControl::RemoveRows);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &CTableControl::UpdateButtons);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    UpdateButtons();
}

QList<QStringList> CTableControl::Rows() const
{
    QList<QStringList> rows;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m_table->columnCount(); ++c) {
            const QTableWidgetItem* item = m_table->item(r, c);
            row << (item ? item->text() : QString());
        }
        rows << row;
    }
    return rows;
}

void CTableControl::SetRows(const QList<QStringList>& rows)
{
    m_table->clearContents();
    m_table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        for (int c = 0; c < m_table->columnCount(); ++c)
            m_table->setItem(r, c, new QTableWidgetItem(rows[r].value(c)));
    }
    m_table->resizeColumnsToContents();
    UpdateButtons();
}

void CTableControl::AddRow()
{
    const int r = m_table->rowCount();
    m_table->insertRow(r);
    for (int c = 0; c < m_table->columnCount(); ++c)
        m_table->setItem(r, c, new QTableWidgetItem(m_columns[std::size_t(c)].initial));
    m_table->setCurrentCell(r, 0);
    m_table->editItem(m_table->item(r, 0));
    UpdateButtons();
}

void CTableControl::RemoveRows()
{
    std::set<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    if (rows.empty() && m_table->currentRow() >= 0)
        rows.insert(m_table->currentRow());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        m_table->removeRow(*it);
    UpdateButtons();
}

void CTableControl::UpdateButtons()
{
    m_remove->setEnabled(m_table->rowCount() > 0
                         && (m_table->selectionModel()->hasSelection() || m_table->currentRow() >= 0));
}

} // namespace kestrova
