#include "tablecontrol.h"

#include "dialogunits.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <limits>
#include <set>

namespace kestrova {

// The table of a table control: a table widget that can write an open
// cell editor's text into its cell, lets Tab leave the table from a cell
// editor, and hands the Delete key to the control while no cell is being
// edited.
class CRowTable : public QTableWidget
{
public:
    using QTableWidget::QTableWidget;

    std::function<void()> onDelete;

    // Writes the text of an open cell editor into its cell; the editor stays open.
    void CommitOpenEditor()
    {
        if (state() != EditingState)
            return;
        // The editors are the viewport's children; commitData passes over
        // any other child.
        for (QWidget* child : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            commitData(child);
    }

    // Makes (row, column) the current cell and opens its editor.
    void EditAt(int row, int column)
    {
        QTableWidgetItem* cell = item(row, column);
        if (!cell)
            return;
        setFocus(Qt::OtherFocusReason);
        setCurrentItem(cell);
        scrollToItem(cell);
        editItem(cell);
    }

protected:
    // Tab and Shift+Tab in a cell editor keep the edit and go on to the
    // next or previous shown cell, row after row, as in a spreadsheet; from
    // the last cell (or before the first) they go on to the next (previous)
    // control, as they do from the table itself.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        const bool next = hint == QAbstractItemDelegate::EditNextItem;
        if (!next && hint != QAbstractItemDelegate::EditPreviousItem) {
            QTableWidget::closeEditor(editor, hint);
            return;
        }
        const QModelIndex from = currentIndex();
        QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
        const int columns = columnCount();
        for (int at = from.row() * columns + from.column() + (next ? 1 : -1); at >= 0 && at < rowCount() * columns;
             at += next ? 1 : -1) {
            if (!isColumnHidden(at % columns)) {
                EditAt(at / columns, at % columns);
                return;
            }
        }
        focusNextPrevChild(next);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && state() != EditingState
            && onDelete) {
            onDelete();
            event->accept();
            return;
        }
        QTableWidget::keyPressEvent(event);
    }
};

namespace {

constexpr int kMaxColumnWidth = 120;   // dialog units a column takes at most for its contents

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
        // The typed text is the cell's text; it is not added to the choices.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
        // Wide enough for its longest choice, whatever the column's width.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* combo = static_cast<QComboBox*>(editor);
        combo->setEditText(index.data(Qt::EditRole).toString());
        // A typed text replaces the cell's ("1" over "all"), as in a plain cell.
        combo->lineEdit()->selectAll();
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        QRect rect = option.rect;
        rect.setWidth(std::max(rect.width(), editor->sizeHint().width()));
        editor->setGeometry(rect);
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
    , m_table(new CRowTable(0, int(control.columns.size()), this))
    , m_add(new QPushButton(tr("Add"), this))
    , m_remove(new QPushButton(tr("Remove"), this))
{
    const QString name = QString::fromUtf8(control.text ? control.text : "");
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
    // Each column as wide as its content: a cell's text stays on one line.
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->setVisible(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Moving through the cells only selects; typing, F2, a double click or
    // a click on the selected cell edits.
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                             | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Tab leaves the table for its buttons and the page's next control.
    m_table->setTabKeyNavigation(false);
    m_table->setAccessibleName(name);
    if (control.toolTip)
        m_table->setToolTip(QString::fromUtf8(control.toolTip));
    m_table->onDelete = [this] { RemoveRows(); };
    setFocusProxy(m_table);

    m_add->setAccessibleName(name.isEmpty() ? tr("Add a row") : tr("Add a row to %1").arg(name));
    m_remove->setAccessibleName(name.isEmpty() ? tr("Remove the selected rows")
                                               : tr("Remove the selected rows of %1").arg(name));
    for (QPushButton* button : {m_add, m_remove}) {
        // Enter in a page clicks nothing.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(m_add, &QPushButton::clicked, this, &CTableControl::AddRow);
    connect(m_remove, &QPushButton::clicked, this, &CTableControl::RemoveRows);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &CTableControl::UpdateButtons);
    // An edited cell widens its column to its text (up to the limit).
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_filling)
            return;
        const int wanted = std::min(CellWidth(item->text()), DialogUnitsX(fontMetrics(), kMaxColumnWidth));
        if (wanted > m_table->columnWidth(item->column()))
            m_table->setColumnWidth(item->column(), wanted);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    FitColumns();
    UpdateButtons();
}

QTableWidget& CTableControl::Table() const
{
    return *m_table;
}

QList<QStringList> CTableControl::Rows() const
{
    m_table->CommitOpenEditor();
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
    // Clearing resets the model, which closes a cell editor without
    // writing its text: it would otherwise land in the new rows.
    m_filling = true;
    m_table->clearContents();
    m_table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        for (int c = 0; c < m_table->columnCount(); ++c)
            m_table->setItem(r, c, new QTableWidgetItem(rows[r].value(c)));
    }
    m_filling = false;
    FitColumns();
    UpdateButtons();
}

void CTableControl::AddRow()
{
    const int r = m_table->rowCount();
    m_filling = true;
    m_table->insertRow(r);
    for (int c = 0; c < m_table->columnCount(); ++c)
        m_table->setItem(r, c, new QTableWidgetItem(m_columns[std::size_t(c)].initial));
    m_filling = false;
    int first = 0;
    while (first < m_table->columnCount() && m_table->isColumnHidden(first))
        ++first;
    if (first < m_table->columnCount()) {
        QTableWidgetItem* item = m_table->item(r, first);
        m_table->setCurrentItem(item);
        m_table->scrollToItem(item);
        m_table->editItem(item);
    }
    UpdateButtons();
}

void CTableControl::RemoveRows()
{
    std::set<int> rows;
    for (const QItemSelectionRange& range : m_table->selectionModel()->selection()) {
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.insert(r);
    }
    if (rows.empty() && m_table->currentRow() >= 0)
        rows.insert(m_table->currentRow());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        m_table->removeRow(*it);
    UpdateButtons();
}

void CTableControl::UpdateButtons()
{
    m_remove->setEnabled(m_table->selectionModel()->hasSelection());
}

void CTableControl::EditCell(int row, int column)
{
    m_table->EditAt(row, column);
}

void CTableControl::FitColumns()
{
    // Measured from the texts, every row's: the table's own measure takes
    // only the rows on screen, none before the table is first laid out
    // (a file loaded at start-up).
    const int most = DialogUnitsX(fontMetrics(), kMaxColumnWidth);
    for (int c = 0; c < m_table->columnCount(); ++c) {
        if (m_table->isColumnHidden(c))
            continue;
        int width = m_table->horizontalHeader()->sectionSizeHint(c);
        for (const QString& choice : m_columns[std::size_t(c)].choices)
            width = std::max(width, CellWidth(choice));
        for (int r = 0; r < m_table->rowCount() && width < most; ++r) {
            if (const QTableWidgetItem* item = m_table->item(r, c))
                width = std::max(width, CellWidth(item->text()));
        }
        m_table->setColumnWidth(c, std::min(width, most));
    }
}

int CTableControl::CellWidth(const QString& text) const
{
    const QFontMetrics metrics = m_table->fontMetrics();
    const int margin = m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 1;
    return metrics.horizontalAdvance(text) + 2 * margin + 2 * metrics.averageCharWidth();
}

} // namespace kestrova
