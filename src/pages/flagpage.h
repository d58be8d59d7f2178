#pragma once

#include "document/optionpage.h"

#include <span>

namespace kestrova {

// One on/off option: its element, its check box and where the box stands.
struct FlagElement
{
    const char* name;
    int id;
    int tab;              // place in the template, which is the tab order
    int x, y, width;      // dialog units; every box is 10 units high
    const char* toolTip = nullptr;
};

// A page of check boxes, one per element, read as the client reads a flag
// (ReadFlag): <flag/> and any non-zero C integer literal (1, 2, 0x1, 01)
// are on, 0 and 00 off; an element the client refuses ("yes", "1 2")
// leaves the box as the elements before it left it, and of several the
// last one the client takes counts. A flag is written only when it differs
// from its default: "1" for on, "0" for a default-on flag turned off.
class CFlagPage : public COptionPage
{
public:
    const PageTemplate& Template() const override { return m_template; }
    const char* SectionName() const override { return m_section; }

    void BuildElementMap() override;
    void ResetControls() override;
    void LoadSection(const TiXmlElement& section) override;
    void SaveSection(TiXmlElement& section) override;
    std::vector<PageElement> Elements() const override;

    // The page's elements, for comparing them with the option catalogue.
    std::span<const FlagElement> Table() const { return m_elements; }

    bool Owns(std::string_view name) const override { return m_index.Find(name) != nullptr; }

protected:
    CFlagPage(const char* section, int templateId, const char* title, int width, int height,
              std::span<const FlagElement> elements, std::span<const int> defaultOnIds);

    bool IsDefaultOn(int id) const;

private:
    const char* m_section;
    std::span<const FlagElement> m_elements;
    std::span<const int> m_defaultOnIds;
    PageTemplate m_template;
    ElementMap<int> m_map;   // element name to check-box id
    CElementIndex<int> m_index;
};

} // namespace kestrova
