#pragma once

#include "document/optionpage.h"

#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <string>

namespace kestrova {

// One control of a field page's dialog template. A page's table lists
// them in template order, which is also the tab order; the page's
// PageTemplate, its element map and so its load, save and reset loops
// all come from that one table. An edit field that shows an element
// names it in `element`; `kind` is the page's own integer for that
// element (the Text page's entry kind, the Numeric page's zero-allowed flag).
struct FieldControl
{
    ControlSpec control;
    const char* element = nullptr;
    int kind = 0;
};

// The rows of a table. Sizes and places are in dialog units.
constexpr FieldControl FieldEdit(const char* element, int id, int x, int y, int width, int height, int kind = 0,
                                 EditStyle style = EditStyle::Plain)
{
    return {{ControlKind::Edit, id, nullptr, x, y, width, height, style}, element, kind};
}
constexpr FieldControl FieldLabel(const char* text, int x, int y, int width, int height)
{
    return {{ControlKind::Label, -1, text, x, y, width, height}};
}
constexpr FieldControl FieldCombo(int id, int x, int y, int width, int height)
{
    return {{ControlKind::ComboBox, id, nullptr, x, y, width, height}};
}

// An element map entry of a field page: the edit field and the kind.
struct FieldEntry
{
    int id;
    int kind;
};

// A page of edit fields, each showing the text of one child element of
// `options` (Parts 2.3 to 2.5). An empty field means that the element is
// absent: ResetControls empties every mapped field.
class CFieldPage : public COptionPage
{
public:
    const PageTemplate& Template() const override { return m_template; }
    const char* SectionName() const override { return "options"; }

    void BuildElementMap() override;
    void ResetControls() override;
    // Each mapped edit field, in key order.
    std::vector<PageElement> Elements() const override;

    // The page's table, for comparing its elements with the option catalogue.
    std::span<const FieldControl> Table() const { return m_table; }

protected:
    CFieldPage(int templateId, const char* title, int width, int height, std::span<const FieldControl> table);

    const ElementMap<FieldEntry>& Map() const { return m_map; }
    // The map entry of an element name, exact and case-sensitive; null
    // when the page does not own the name.
    const FieldEntry* Find(const std::string& name) const;

    // Sets the field to `value` when it is empty, otherwise appends ","
    // and `value` to what it shows (the joining of Parts 2.3 and 2.4).
    void JoinIntoField(int id, const QString& value);

    // What a value of a field is written as; nothing when it is refused.
    using ValueWriter = std::function<std::optional<std::string>(const FieldEntry& entry, const QString& value)>;

    // The save of Parts 2.3 and 2.4: every non-empty field in key order,
    // split with SplitValueList; each value that `written` accepts is
    // appended to `section` with the text it returns, each other one is
    // reported in a message box "Invalid <name> value: <value>" with
    // `caption`, in value order, and left out.
    void SaveValueLists(TiXmlElement& section, const QString& caption, const ValueWriter& written);

private:
    std::span<const FieldControl> m_table;
    PageTemplate m_template;
    ElementMap<FieldEntry> m_map;
};

} // namespace kestrova
