#include "flagpage.h"

#include "document/clientvalue.h"
#include "document/textconv.h"

#include <tinyxml.h>

#include <algorithm>
#include <optional>

namespace kestrova {

namespace {
PageTemplate MakeTemplate(const char* section, int templateId, const char* title, int width, int height,
                          std::span<const FlagElement> elements)
{
    std::vector<const FlagElement*> byTab;
    for (const FlagElement& element : elements)
        byTab.push_back(&element);
    std::sort(byTab.begin(), byTab.end(), [](auto* a, auto* b) { return a->tab < b->tab; });

    PageTemplate result{templateId, title, width, height, {}, section};
    for (const FlagElement* e : byTab)
        result.controls.push_back({ControlKind::CheckBox, e->id, e->name, e->x, e->y, e->width, 10,
                                   EditStyle::Plain, e->toolTip, {}, e->name});
    return result;
}
} // namespace

CFlagPage::CFlagPage(const char* section, int templateId, const char* title, int width, int height,
                     std::span<const FlagElement> elements, std::span<const int> defaultOnIds)
    : m_section(section)
    , m_elements(elements)
    , m_defaultOnIds(defaultOnIds)
    , m_template(MakeTemplate(section, templateId, title, width, height, elements))
{
}

bool CFlagPage::IsDefaultOn(int id) const
{
    return std::find(m_defaultOnIds.begin(), m_defaultOnIds.end(), id) != m_defaultOnIds.end();
}

void CFlagPage::BuildElementMap()
{
    for (const FlagElement& element : m_elements)
        m_map.insert_or_assign(element.name, element.id);
    m_index.Build(m_map);
}

void CFlagPage::ResetControls()
{
    for (const auto& [name, id] : m_map)
        Controls().SetChecked(id, IsDefaultOn(id));
}

void CFlagPage::LoadSection(const TiXmlElement& section)
{
    ResetControls();
    for (const TiXmlElement* child = section.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const int* id = m_index.Find(child->ValueStr());
        // A flag the client refuses leaves the one before it.
        if (const std::optional<bool> on = id ? ReadFlag(*child) : std::nullopt)
            Controls().SetChecked(*id, *on);
    }
}

void CFlagPage::SaveSection(TiXmlElement& section)
{
    for (const auto& [name, id] : m_map) {
        const bool checked = Controls().IsChecked(id);
        if (IsDefaultOn(id)) {
            if (!checked)
                AppendTextElement(section, name, "0");
        } else if (checked) {
            AppendTextElement(section, name, "1");
        }
    }
}

std::vector<PageElement> CFlagPage::Elements() const
{
    std::vector<PageElement> out;
    for (const auto& [name, id] : m_map)
        out.push_back({nullptr, name, ControlKind::CheckBox, id});
    return out;
}

} // namespace kestrova
