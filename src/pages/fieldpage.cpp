/*
 * Turns a table of control rows into a working page of edit fields. The constructor makes the
 * dialog template and a lookup of rows by element name, and BuildElementMap then makes the map of
 * edit fields that reset, load and save run over. A load collects its values in a CLoadedValues by
 * entry index and passes them to SetFields; a save goes through SaveValueLists, where the caller's
 * writer accepts or refuses each value. The map must be built before a CLoadedValues is made,
 * since its size is taken from the map. Rows are held as pointers into the table, so the table has
 * to outlive the page.
 */
#include "fieldpage.h"

#include "document/clientvalue.h"
#include "document/textconv.h"
#include "document/valuelist.h"

#include <tinyxml.h>

namespace kestrova {

namespace {
PageTemplate MakeTemplate(int templateId, const char* title, int width, int height,
                          std::span<const FieldControl> table, const char* catalogueSection)
{
    PageTemplate result{templateId, title, width, height, {}, catalogueSection};
    for (const FieldControl& row : table) {
        ControlSpec control = row.control;
        // The row names the element beside its ControlSpec, so the name is filled in on a copy;
        // for a row that shows no element it stays null.
        control.element = row.element;
        result.controls.push_back(control);
    }
    return result;
}
} // namespace

CFieldPage::CFieldPage(int templateId, const char* title, int width, int height, std::span<const FieldControl> table,
                       const char* catalogueSection)
    : m_table(table)
    , m_template(MakeTemplate(templateId, title, width, height, table, catalogueSection))
{
    for (const FieldControl& row : m_table) {
        if (row.element)
            m_rows.emplace(row.element, &row);
    }
}

std::vector<const FieldControl*> CFieldPage::ElementRows(ControlKind kind) const
{
    std::vector<const FieldControl*> rows;
    for (const FieldControl& row : m_table) {
        if (row.element && row.control.kind == kind)
            rows.push_back(&row);
    }
    return rows;
}

const FieldControl* CFieldPage::FindRow(ControlKind kind, std::string_view name) const
{
    const auto [begin, end] = m_rows.equal_range(name);
    // The first in table order, as the page's loops take them.
    const FieldControl* found = nullptr;
    // equal_range promises no order among rows of one name, so all of them are compared. They lie
    // in one array, where the lower address is the earlier row.
    for (auto it = begin; it != end; ++it) {
        if (it->second->control.kind == kind && (!found || it->second < found))
            found = it->second;
    }
    return found;
}

// When two edit rows name one element, the later row takes the entry. Indexes are given after all
// insertions, because a name's place in key order is not known before: rows b, a get a = 0 and b =
// 1. The lookup index is built last, from finished entries.
void CFieldPage::BuildElementMap()
{
    for (const FieldControl* row : ElementRows(ControlKind::Edit))
        m_map.insert_or_assign(row->element, FieldEntry{row->control.id, row->kind});
    std::size_t index = 0;
    for (auto& [name, entry] : m_map)
        entry.index = index++;
    m_index.Build(m_map);
}

void CFieldPage::ResetControls()
{
    for (const auto& [name, entry] : m_map)
        Controls().SetText(entry.id, QString());
}

std::vector<PageElement> CFieldPage::Elements() const
{
    std::vector<PageElement> out;
    for (const auto& [name, entry] : m_map)
        out.push_back({nullptr, name, ControlKind::Edit, entry.id});
    return out;
}

void CFieldPage::CLoadedValues::Add(const FieldEntry& entry, QStringView value)
{
    QString& joined = m_values[entry.index];
    // The joiner depends on the text so far, not on the number of values: "a" then "b" gives
    // "a,b", while an empty value followed by "b" gives just "b".
    if (!joined.isEmpty())
        joined += QStringView(kValueJoiner);
    joined += value;
}

// A field whose joined text is empty counts as not found and keeps what it shows, so clearing old
// text is up to ResetControls.
void CFieldPage::SetFields(const CLoadedValues& values)
{
    for (const auto& [name, entry] : m_map) {
        if (const QString& joined = values.m_values[entry.index]; !joined.isEmpty())
            Controls().SetText(entry.id, joined);
    }
}

void CFieldPage::SaveValueLists(TiXmlElement& section, const QString& caption, const ValueWriter& written)
{
    for (const auto& item : m_map) {
        // Named apart: clang before 16 captures no structured binding.
        const std::string& name = item.first;
        const FieldEntry& entry = item.second;
        const QString text = Controls().Text(entry.id);
        const auto save = [&](QStringView value) {
            // A refused value is reported and the loop goes on, so the other values of the same
            // field are still written.
            if (const std::optional<std::string> out = written(entry, value)) {
                AppendTextElement(section, name, *out);
            } else {
                Message(QStringLiteral("Invalid <") + QString::fromStdString(name)
                                          + QStringLiteral("> value: ") + value.toString(),
                                      caption, MessageKind::Error);
            }
        };
        // A field that holds one value is passed on whole, with its commas and outer blanks.
        if (!HoldsList(entry)) {
            if (!text.isEmpty())
                save(text);
        } else {
            // Blanks around a value are dropped, as the client drops them
            // around an element's text, so that what is written loads back
            // as the same field.
            ForEachValue(text, [&](QStringView value) {
                // Trimmed before the test, so that a piece of blanks counts as empty: "a, ,b"
                // writes two elements, a and b.
                if (const QStringView trimmed = TrimBlanks(value); !trimmed.isEmpty())
                    save(trimmed);
            });
        }
    }
}

} // namespace kestrova
