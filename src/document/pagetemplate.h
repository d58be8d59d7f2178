#pragma once

#include <vector>

namespace kestrova {

// What the window needs to build a page: the controls of its dialog
// template in template order (which is also the tab order), with their
// places in dialog units. The page widgets arrange them in Qt layouts by
// these coordinates; nothing here is a pixel.
enum class ControlKind { CheckBox, Edit, ComboBox, Label };
// How an edit field takes typed characters: any, digits only, any but
// shown masked, or digits with at most one '.' (a decimal number).
enum class EditStyle { Plain, DigitsOnly, Masked, Decimal };

struct ControlSpec
{
    ControlKind kind;
    int id;               // -1 for labels
    const char* text;     // caption of a check box or label; may be null
    int x, y, width, height;
    EditStyle style = EditStyle::Plain;
    const char* toolTip = nullptr;
};

struct PageTemplate
{
    int templateId;
    const char* title;    // tab title
    int width, height;    // dialog units
    std::vector<ControlSpec> controls;
};

} // namespace kestrova
