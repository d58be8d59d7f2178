#pragma once

#include "document/pagetemplate.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QPushButton;
class QTableWidget;

namespace kestrova {

class CRowTable;

// A table control of a page: the rows in a table of editable cells, with
// "Add" and "Remove" buttons below it. A column with choices edits its
// cells in a drop-down that still takes any typed text; hidden columns
// are kept in the rows but not shown. Delete removes the selected rows
// while no cell is being edited. Columns are as wide as their texts (up to
// a limit) and a cell's text stays on one line; Tab in a cell editor goes
// on to the next cell.
class CTableControl : public QWidget
{
    Q_OBJECT

public:
    CTableControl(const ControlSpec& control, QWidget* parent = nullptr);

    // The rows with the text of a cell still being edited: the editor
    // stays open, its text already in the rows.
    QList<QStringList> Rows() const;
    // Replaces every row; a cell being edited is dropped with its text.
    // Each row is cut or filled with empty texts to the table's columns.
    void SetRows(const QList<QStringList>& rows);

    QTableWidget& Table() const;
    QPushButton& AddButton() const { return *m_add; }
    QPushButton& RemoveButton() const { return *m_remove; }

    // Appends a row of the columns' initial texts and starts editing its
    // first shown cell.
    void AddRow();
    // Removes the selected rows, or else the current one.
    void RemoveRows();
    // Gives the table the focus with cell (row, column) current and its
    // editor open.
    void EditCell(int row, int column);

private:
    void UpdateButtons();
    // Columns as wide as their contents (every row, the choices and the
    // title), up to a limit.
    void FitColumns();
    // What a cell needs to show `text` on one line.
    int CellWidth(const QString& text) const;

    std::span<const TableColumn> m_columns;
    CRowTable* m_table;
    QPushButton* m_add;
    QPushButton* m_remove;
    bool m_filling = false;   // the control's own rows going in: no user edit
};

} // namespace kestrova
