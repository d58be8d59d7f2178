#include "optionpage.h"

#include <tinyxml.h>

namespace kestrova {

void COptionPage::Create(IPageControls& controls)
{
    m_controls = &controls;
    controls.SetEditHandler([this](int id) { OnControlChanged(id); });
    OnInitDialog();
}

void COptionPage::OnInitDialog()
{
    BuildElementMap();
    ResetControls();
}

const char* ElementText(const TiXmlElement& element)
{
    const TiXmlNode* first = element.FirstChild();
    const TiXmlText* text = first ? first->ToText() : nullptr;
    return text ? text->Value() : nullptr;
}

} // namespace kestrova
