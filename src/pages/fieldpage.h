#pragma once

#include "document/optionpage.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrova {

// One control of a field page's dialog template. A page's table lists
// them in template order, which is also the tab order; the page's
// PageTemplate, its element map and so its load, save and reset loops
// all come from that one table. A control that shows an element names it
// in `element`; `kind` is the page's own integer for that element (the
// Text page's entry kind, the numbers a Numeric field takes). The
// element map holds the edit fields; a page with check boxes or lists
// that show elements reads those rows of the table itself. A control
// that shows an element and has no tool tip of its own gets the option
// catalogue's.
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
// A list that shows one element's value as a choice of the page's.
constexpr FieldControl FieldChoice(const char* element, int id, int x, int y, int width, int height, int kind = 0)
{
    return {{ControlKind::ComboBox, id, nullptr, x, y, width, height}, element, kind};
}
// A check box named after the element it shows, 10 units high.
constexpr FieldControl FieldCheck(const char* element, int id, int x, int y, int width)
{
    return {{ControlKind::CheckBox, id, element, x, y, width, 10}, element};
}

// An element map entry of a field page: the edit field, the kind, and
// the entry's place in key order.
struct FieldEntry
{
    int id;
    int kind;
    std::size_t index = 0;
};

// A page of edit fields, each showing the text of one child element of
// `options` (the Text, Numeric and Proxy pages). An empty field means that
// the element is absent: ResetControls empties every mapped field.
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

    // The names of the element map.
    bool Owns(std::string_view name) const override { return Find(name) != nullptr; }

protected:
    // `catalogueSection` is where the catalogue lists the page's elements.
    CFieldPage(int templateId, const char* title, int width, int height, std::span<const FieldControl> table,
               const char* catalogueSection = "options");

    // The rows of the table of a kind that show an element.
    std::vector<const FieldControl*> ElementRows(ControlKind kind) const;
    // The row of a kind that shows `name`; null when there is none. For
    // loads, which ask for every element of a section: nothing allocated.
    const FieldControl* FindRow(ControlKind kind, std::string_view name) const;

    const ElementMap<FieldEntry>& Map() const { return m_map; }
    // The map entry of an element name, exact and case-sensitive; null
    // when the page does not own the name.
    const FieldEntry* Find(std::string_view name) const { return m_index.Find(name); }

    // What one load finds for each field, in document order. A load
    // gathers the values first and sets each field once, at the end
    // (SetFields): joining into a field value by value would copy the whole
    // field each time, and set a widget's text as often.
    class CLoadedValues
    {
    public:
        explicit CLoadedValues(const CFieldPage& page) : m_values(page.Map().size()) {}
        // Joined with "," after the values found before.
        void Add(const FieldEntry& entry, QStringView value);
        // In place of the values found before.
        void Replace(const FieldEntry& entry, QStringView value) { m_values[entry.index] = value.toString(); }
        bool Has(const FieldEntry& entry) const { return !m_values[entry.index].isEmpty(); }

    private:
        friend class CFieldPage;
        std::vector<QString> m_values;   // by entry index, joined
    };

    // Sets each field that `values` holds anything for; leaves the others alone.
    void SetFields(const CLoadedValues& values);

    // What a value of a field is written as; nothing when it is refused.
    using ValueWriter = std::function<std::optional<std::string>(const FieldEntry& entry, QStringView value)>;

    // Whether a field holds several values separated by commas, or one
    // value that may hold commas itself.
    virtual bool HoldsList(const FieldEntry& /*entry*/) const { return true; }

    // The save of the Text and Numeric pages: every non-empty field in key
    // order, split as SplitValueList splits where it HoldsList, blanks
    // around each value dropped; each value that `written` accepts is
    // appended to `section` with the text it returns, each other one is
    // reported in a message box "Invalid <name> value: <value>" with
    // `caption`, in value order, and left out.
    void SaveValueLists(TiXmlElement& section, const QString& caption, const ValueWriter& written);

private:
    std::span<const FieldControl> m_table;
    PageTemplate m_template;
    ElementMap<FieldEntry> m_map;
    CElementIndex<FieldEntry> m_index;
    // The table's rows that show an element, by element name.
    std::unordered_multimap<std::string_view, const FieldControl*> m_rows;
};

} // namespace kestrova
