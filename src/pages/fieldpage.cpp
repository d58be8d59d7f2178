#include "fieldpage.h"

#include "document/textconv.h"
#include "document/valuelist.h"

#include <tinyxml.h>

namespace kestrova {

namespace {
PageTemplate MakeTemplate(int templateId, const char* title, int width, int height,
                          std::span<const FieldControl> table)
{
    PageTemplate result{templateId, title, width, height, {}};
    for (const FieldControl& row : table)
        result.controls.push_back(row.control);
    return result;
}
} // namespace

CFieldPage::CFieldPage(int templateId, const char* title, int width, int height, std::span<const FieldControl> table)
    : m_table(table)
    , m_template(MakeTemplate(templateId, title, width, height, table))
{
}

void CFieldPage::BuildElementMap()
{
    for (const FieldControl& row : m_table) {
        if (row.element)
            m_map.insert_or_assign(row.element, FieldEntry{row.control.id, row.kind});
    }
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
    if (!joined.isEmpty())
        joined += QStringView(kValueJoiner);
    joined += value;
}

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
        ForEachValue(text, [&](QStringView value) {
            if (const std::optional<std::string> out = written(entry, value)) {
                AppendTextElement(section, name, *out);
            } else {
                Controls().MessageBox(QStringLiteral("Invalid <") + QString::fromStdString(name)
                                          + QStringLiteral("> value: ") + value.toString(),
                                      caption, MessageKind::Error);
            }
        });
    }
}

} // namespace kestrova
