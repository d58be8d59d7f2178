#include "pageoption4.h"

#include "document/textconv.h"

#include <tinyxml.h>

#include <memory>

namespace kestrova {

namespace {

constexpr EditStyle kText = EditStyle::Plain;
constexpr EditStyle kDigits = EditStyle::DigitsOnly;
constexpr EditStyle kMasked = EditStyle::Masked;

// Dialog 133 in template order, row by row (the tab order): each row's
// edit field, then its label, which shows the element name and ends at
// x = 88.
constexpr FieldControl kTable[] = {
    FieldEdit("http_server_name", 1012, 102, 12, 94, 14, 0, kText),
    FieldLabel("http_server_name", 28, 12, 60, 8),
    FieldEdit("http_server_port", 1017, 102, 28, 94, 14, 0, kDigits),
    FieldLabel("http_server_port", 32, 28, 56, 8),
    FieldEdit("http_user_name", 1018, 102, 44, 94, 14, 0, kText),
    FieldLabel("http_user_name", 34, 44, 54, 8),
    FieldEdit("http_user_passwd", 1007, 101, 60, 94, 14, 0, kMasked),
    FieldLabel("http_user_passwd", 28, 60, 60, 8),
    FieldEdit("socks_version", 1008, 101, 76, 94, 14, 0, kDigits),
    FieldLabel("socks_version", 42, 76, 46, 8),
    FieldEdit("socks_server_name", 1009, 101, 92, 94, 14, 0, kText),
    FieldLabel("socks_server_name", 24, 92, 64, 8),
    FieldEdit("socks_server_port", 1013, 101, 108, 94, 14, 0, kDigits),
    FieldLabel("socks_server_port", 28, 108, 60, 8),
    FieldEdit("socks5_user_name", 1014, 101, 124, 94, 14, 0, kText),
    FieldLabel("socks5_user_name", 26, 124, 62, 8),
    FieldEdit("socks5_user_passwd", 1015, 101, 140, 94, 14, 0, kMasked),
    FieldLabel("socks5_user_passwd", 20, 140, 68, 8),
    FieldEdit("no_proxy", 1016, 101, 156, 94, 14, 0, kText),
    FieldLabel("no_proxy", 56, 156, 32, 8),
    // The client's switches, in its reader's order, beside the settings.
    FieldCheck("use_http_proxy", 1019, 210, 14, 70),
    FieldCheck("use_socks_proxy", 1020, 210, 30, 72),
    FieldCheck("use_http_auth", 1021, 210, 46, 66),
    FieldCheck("socks5_remote_dns", 1022, 210, 62, 82),
    FieldCheck("no_autodetect", 1023, 210, 78, 64),
};

} // namespace

CPageOption4::CPageOption4()
    : CFieldPage(133, "Proxy", 316, 183, kTable, "options.proxy_info")
{
}

void CPageOption4::ResetControls()
{
    CFieldPage::ResetControls();
    for (const FieldControl* row : ElementRows(ControlKind::CheckBox))
        Controls().SetChecked(row->control.id, false);
}

bool CPageOption4::OwnsInContainer(std::string_view name) const
{
    return CFieldPage::Owns(name) || FindRow(ControlKind::CheckBox, name);
}

void CPageOption4::LoadSection(const TiXmlElement& section)
{
    ResetControls();
    // The last element of each name counts.
    CLoadedValues values(*this);
    const auto load = [&](const TiXmlElement& element) {
        if (const FieldEntry* entry = Find(element.ValueStr())) {
            const char* text = ElementText(element);
            values.Replace(*entry, text ? Utf8ToWide(text) : QString());
        }
    };
    const TiXmlElement* wrapper = section.FirstChildElement(kWrapperName);
    for (const TiXmlElement* child = section.FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (child == wrapper) {
            for (const TiXmlElement* inner = child->FirstChildElement(); inner; inner = inner->NextSiblingElement()) {
                // A switch is on as a flag is: written "1", or without text.
                if (const FieldControl* flag = FindRow(ControlKind::CheckBox, inner->ValueStr()))
                    Controls().SetChecked(flag->control.id, IsFlagOn(*inner));
                load(*inner);
            }
        } else {
            load(*child);
        }
    }
    SetFields(values);
}

void CPageOption4::SaveSection(TiXmlElement& section)
{
    auto wrapper = std::make_unique<TiXmlElement>(kWrapperName);
    for (const auto& [name, entry] : Map()) {
        const QString text = Controls().Text(entry.id);
        if (!text.isEmpty())
            AppendTextElement(*wrapper, name, WideToUtf8(text));
    }
    for (const FieldControl* row : ElementRows(ControlKind::CheckBox)) {
        if (Controls().IsChecked(row->control.id))
            AppendTextElement(*wrapper, row->element, "1");
    }
    if (wrapper->FirstChild())
        section.LinkEndChild(wrapper.release());
}

std::vector<PageElement> CPageOption4::Elements() const
{
    std::vector<PageElement> out = CFieldPage::Elements();
    for (const FieldControl* row : ElementRows(ControlKind::CheckBox))
        out.push_back({nullptr, row->element, ControlKind::CheckBox, row->control.id});
    for (PageElement& element : out)
        element.wrapper = kWrapperName;
    return out;
}

} // namespace kestrova
