#pragma once

#include "document/pagetemplate.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QPushButton;
class QTableWidget;

namespace kestrova {

// A table control of a page: the rows in a table of editable cells, with
// "Add" and "Remove" buttons below it. A column with choices edits its
// cells in a drop-down that still takes any typed text; hidden columns
// are kept in the rows but not shown.
class CTableControl : public QWidget
{
    Q_OBJECT

public:
    CTableControl(const ControlSpec& control, QWidget* parent = nullptr);

    QList<QStringList> Rows() const;
    void SetRows(const QList<QStringList>& rows);

    QTableWidget& Table() const { return *m_table; }
    // Appends a row of the columns' initial texts and starts editing its first cell.
    void AddRow();
    // Removes the selected rows, or the current one.
    void RemoveRows();

private:
    void UpdateButtons();

    std::span<const TableColumn> m_columns;
    QTableWidget* m_table;
    QPushButton* m_add;
    QPushButton* m_remove;
};

} // namespace kestrova
