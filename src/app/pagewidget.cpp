#include "pagewidget.h"

#include "dialogs.h"

#include "catalogue/catalogue.h"
#include "dialogunits.h"
#include "pagegrid.h"
#include "tablecontrol.h"
#include "typedtext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <limits>

namespace kestrova {

namespace {

QWidget* MakeControl(const ControlSpec& control, QWidget* parent)
{
    const QString text = QString::fromUtf8(control.text ? control.text : "");
    switch (control.kind) {
    case ControlKind::CheckBox: return new QCheckBox(text, parent);
    case ControlKind::ComboBox: return new QComboBox(parent);
    case ControlKind::Label: {
        auto* label = new QLabel(text, parent);
        label->setTextFormat(Qt::PlainText);
        return label;
    }
    case ControlKind::Table: return new CTableControl(control, parent);
    case ControlKind::Edit: break;
    }
    auto* edit = new QLineEdit(parent);
    // A line edit cuts its text at 32,767 characters by default; no field
    // of a page has a length limit.
    edit->setMaxLength(std::numeric_limits<int>::max());
    if (control.style == EditStyle::Masked)
        edit->setEchoMode(QLineEdit::Password);
    FilterTypedText(*edit, control.style);
    return edit;
}

} // namespace

CPageWidget::CPageWidget(const PageTemplate& pageTemplate, IDialogs& dialogs, QWidget* parent)
    : QWidget(parent)
    , m_templateId(pageTemplate.templateId)
    , m_dialogs(dialogs)
{
    const GridPlan plan = PlanGrid(pageTemplate);
    const QFontMetrics metrics = fontMetrics();

    // A gap between two rows becomes a row of its own, so the grid row of
    // layout row r is r plus the gaps above it.
    std::vector<int> gridRow(plan.rowCount);
    int row = 0;
    for (int r = 0; r < plan.rowCount; ++r) {
        if (plan.gapAbove[r] > 0)
            ++row;
        gridRow[r] = row++;
    }

    auto* grid = new QGridLayout(this);
    for (int r = 0; r < plan.rowCount; ++r) {
        if (plan.gapAbove[r] > 0)
            grid->setRowMinimumHeight(gridRow[r] - 1, DialogUnitsY(metrics, plan.gapAbove[r]));
    }

    // Widgets are made in template order, which gives them the template's tab order.
    std::vector<int> stretchRows, stretchColumns;
    for (std::size_t i = 0; i < pageTemplate.controls.size(); ++i) {
        const ControlSpec& control = pageTemplate.controls[i];
        const GridCell& cell = plan.cells[i];
        QWidget* widget = MakeControl(control, this);
        if (const QString tip = ControlToolTip(pageTemplate, control); !tip.isEmpty())
            widget->setToolTip(tip);
        // The template's size is the least a control gets, and never less
        // than the control needs for its own text.
        if (control.kind != ControlKind::Label)
            widget->setMinimumWidth(std::max(DialogUnitsX(metrics, control.width), widget->minimumSizeHint().width()));
        if (control.kind == ControlKind::Table)
            widget->setMinimumHeight(std::max(DialogUnitsY(metrics, control.height), widget->minimumSizeHint().height()));
        const int top = gridRow[cell.row];
        const int bottom = gridRow[cell.row + cell.rowSpan - 1];
        const Qt::Alignment align = Qt::AlignVCenter | (cell.alignRight ? Qt::AlignRight : Qt::AlignLeft);
        grid->addWidget(widget, top, cell.column, bottom - top + 1, cell.columnSpan,
                        control.kind == ControlKind::Label || control.kind == ControlKind::CheckBox ? align : Qt::Alignment());
        if (control.kind == ControlKind::Table) {
            stretchRows.push_back(bottom);
            stretchColumns.push_back(cell.column + cell.columnSpan - 1);
        }
        if (control.id >= 0)
            m_controls.insert(control.id, widget);
        // Only what the user does: the page's own SetText emits no textEdited.
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            connect(edit, &QLineEdit::textEdited, this, [this, id = control.id] {
                if (m_editHandler)
                    m_editHandler(id);
            });
        }
    }
    // Tables take what the page has to spare; a page without one keeps its
    // controls at the top left, however large the window.
    if (stretchRows.empty()) {
        stretchRows.push_back(row);
        stretchColumns.push_back(plan.columnCount);
    }
    for (int r : stretchRows)
        grid->setRowStretch(r, 1);
    for (int c : stretchColumns)
        grid->setColumnStretch(c, 1);
}

// A page asks only for the controls its own template declares; anything
// else is a fault in the page, caught in debug builds.
template <typename Widget>
Widget* CPageWidget::Find(int id) const
{
    auto* widget = qobject_cast<Widget*>(m_controls.value(id));
    Q_ASSERT_X(widget, "CPageWidget", "the page has no such control");
    return widget;
}

bool CPageWidget::IsChecked(int id) const
{
    const auto* box = Find<QCheckBox>(id);
    return box && box->isChecked();
}

void CPageWidget::SetChecked(int id, bool checked)
{
    if (auto* box = Find<QCheckBox>(id))
        box->setChecked(checked);
}

QString CPageWidget::Text(int id) const
{
    const auto* edit = Find<QLineEdit>(id);
    return edit ? edit->text() : QString();
}

void CPageWidget::SetText(int id, const QString& text)
{
    if (auto* edit = Find<QLineEdit>(id)) {
        edit->setText(text);
        // Long values show from their beginning.
        edit->setCursorPosition(0);
    }
}

void CPageWidget::ComboAppend(int id, const QString& item)
{
    if (auto* combo = Find<QComboBox>(id))
        combo->addItem(item);
}

void CPageWidget::ComboSetSelection(int id, int index)
{
    if (auto* combo = Find<QComboBox>(id))
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

int CPageWidget::ComboSelection(int id) const
{
    const auto* combo = Find<QComboBox>(id);
    return combo ? combo->currentIndex() : -1;
}

int CPageWidget::ComboCount(int id) const
{
    const auto* combo = Find<QComboBox>(id);
    return combo ? combo->count() : 0;
}

QString CPageWidget::ComboItemText(int id, int index) const
{
    const auto* combo = Find<QComboBox>(id);
    return combo ? combo->itemText(index) : QString();
}

int CPageWidget::ComboSelectPrefix(int id, const QString& prefix)
{
    auto* combo = Find<QComboBox>(id);
    for (int i = 0; combo && i < combo->count(); ++i) {
        if (combo->itemText(i).startsWith(prefix, Qt::CaseInsensitive)) {
            combo->setCurrentIndex(i);
            return i;
        }
    }
    return -1;
}

QList<QStringList> CPageWidget::TableRows(int id) const
{
    const auto* table = Find<CTableControl>(id);
    return table ? table->Rows() : QList<QStringList>();
}

void CPageWidget::SetTableRows(int id, const QList<QStringList>& rows)
{
    if (auto* table = Find<CTableControl>(id))
        table->SetRows(rows);
}

void CPageWidget::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void CPageWidget::SetEnabled(int id, bool enabled)
{
    Q_ASSERT_X(m_controls.contains(id), "CPageWidget", "the page has no such control");
    if (QWidget* widget = m_controls.value(id))
        widget->setEnabled(enabled);
}

void CPageWidget::MessageBox(const QString& text, const QString& caption, MessageKind kind)
{
    m_dialogs.Message(this, text, caption, kind);
}

} // namespace kestrova
