#pragma once

#include <QString>
#include <QStringList>

#include <span>
#include <vector>

namespace kestrova {

// What the window needs to build a page: the controls of its dialog
// template in template order (which is also the tab order), with their
// places in dialog units. The page widgets arrange them in Qt layouts by
// these coordinates; nothing here is a pixel.
enum class ControlKind { CheckBox, Edit, ComboBox, Label, Table };
// DigitsOnly fields take only the digits 0 to 9 as typed characters,
// Decimal fields those and one '.'; Masked fields hide what they hold.
enum class EditStyle { Plain, DigitsOnly, Masked, Decimal };

// A column of a table control. Each cell holds a text; a column with
// choices offers them, and any other text can still be typed. A hidden
// column is not shown: its cells travel with their rows. A cell that
// holds its column's initial text, or nothing, sets nothing.
struct TableColumn
{
    QString title;
    QStringList choices;
    QString initial;      // the cell's text in a row the user adds
    QString toolTip;
    bool hidden = false;
    QString name;         // the column's name outside the window (command line): one word
};

struct ControlSpec
{
    ControlKind kind;
    int id;               // -1 for labels
    const char* text;     // caption of a check box or label; may be null
    int x, y, width, height;
    EditStyle style = EditStyle::Plain;
    const char* toolTip = nullptr;
    std::span<const TableColumn> columns = {};   // a table's columns
    // The element the control shows, where the option catalogue describes
    // it: a control without a tool tip of its own shows the catalogue's.
    const char* element = nullptr;
};

struct PageTemplate
{
    int templateId;
    const char* title;    // tab title
    int width, height;    // dialog units
    std::vector<ControlSpec> controls;
    // Where the catalogue lists the elements the controls show.
    const char* catalogueSection = "";
};

} // namespace kestrova
