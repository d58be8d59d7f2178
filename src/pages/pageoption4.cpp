#include "pageoption4.h"

#include "document/clientvalue.h"
#include "document/textconv.h"

#include <tinyxml.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace kestrova {

namespace {

constexpr EditStyle kPlain = EditStyle::Plain;
constexpr EditStyle kDigits = EditStyle::DigitsOnly;
constexpr EditStyle kMasked = EditStyle::Masked;

// The entry kinds: a text as the file has it, or a number the client reads.
constexpr int kText = 0;
constexpr int kPort = 1;

// Dialog 133 in template order, row by row (the tab order): each row's
// edit field, then its label, which shows the element name and ends at
// x = 88.
constexpr FieldControl kTable[] = {
    FieldEdit("http_server_name", 1012, 102, 12, 94, 14, kText, kPlain),
    FieldLabel("http_server_name", 28, 12, 60, 8),
    FieldEdit("http_server_port", 1017, 102, 28, 94, 14, kPort, kDigits),
    FieldLabel("http_server_port", 32, 28, 56, 8),
    FieldEdit("http_user_name", 1018, 102, 44, 94, 14, kText, kPlain),
    FieldLabel("http_user_name", 34, 44, 54, 8),
    FieldEdit("http_user_passwd", 1007, 101, 60, 94, 14, kText, kMasked),
    FieldLabel("http_user_passwd", 28, 60, 60, 8),
    FieldEdit("socks_version", 1008, 101, 76, 94, 14, kText, kDigits),
    FieldLabel("socks_version", 42, 76, 46, 8),
    FieldEdit("socks_server_name", 1009, 101, 92, 94, 14, kText, kPlain),
    FieldLabel("socks_server_name", 24, 92, 64, 8),
    FieldEdit("socks_server_port", 1013, 101, 108, 94, 14, kPort, kDigits),
    FieldLabel("socks_server_port", 28, 108, 60, 8),
    FieldEdit("socks5_user_name", 1014, 101, 124, 94, 14, kText, kPlain),
    FieldLabel("socks5_user_name", 26, 124, 62, 8),
    FieldEdit("socks5_user_passwd", 1015, 101, 140, 94, 14, kText, kMasked),
    FieldLabel("socks5_user_passwd", 20, 140, 68, 8),
    FieldEdit("no_proxy", 1016, 101, 156, 94, 14, kText, kPlain),
    FieldLabel("no_proxy", 56, 156, 32, 8),
    // The client's switches, in its reader's order, each on the row of the
    // setting it goes with: the HTTP proxy's name, the SOCKS proxy's name,
    // the HTTP user, the SOCKS version, the hosts reached without a proxy.
    FieldCheck("use_http_proxy", 1019, 210, 14, 70),
    FieldCheck("use_socks_proxy", 1020, 210, 94, 72),
    FieldCheck("use_http_auth", 1021, 210, 46, 66),
    FieldCheck("socks5_remote_dns", 1022, 210, 78, 82),
    FieldCheck("no_autodetect", 1023, 210, 158, 64),
};

// Each name the client turns a switch on for, with that switch.
struct NamedSwitch
{
    int nameId;
    int switchId;
};
constexpr NamedSwitch kNamedSwitches[] = {
    {1012, 1019},   // http_server_name, use_http_proxy
    {1009, 1020},   // socks_server_name, use_socks_proxy
    {1018, 1021},   // http_user_name, use_http_auth
};

} // namespace

CPageOption4::CPageOption4()
    : CFieldPage(133, "Proxy", 316, 183, kTable, "options.proxy_info")
{
    for (const NamedSwitch& named : kNamedSwitches)
        m_forced.push_back({named.nameId, named.switchId});
}

void CPageOption4::Update(ForcedSwitch& s)
{
    // The client tests the name it read, which has no blanks around it.
    const bool named = !TrimBlanks(Controls().Text(s.nameId)).isEmpty();
    if (named == s.forced)
        return;
    if (named) {
        s.own = Controls().IsChecked(s.switchId);
        Controls().SetChecked(s.switchId, true);
    } else {
        Controls().SetChecked(s.switchId, s.own);
    }
    Controls().SetEnabled(s.switchId, !named);
    s.forced = named;
}

void CPageOption4::UpdateAll()
{
    for (ForcedSwitch& s : m_forced)
        Update(s);
}

void CPageOption4::OnControlChanged(int id)
{
    for (ForcedSwitch& s : m_forced) {
        if (s.nameId == id)
            Update(s);
    }
}

void CPageOption4::ResetControls()
{
    CFieldPage::ResetControls();
    for (const FieldControl* row : ElementRows(ControlKind::CheckBox)) {
        Controls().SetChecked(row->control.id, false);
        Controls().SetEnabled(row->control.id, true);
    }
    for (ForcedSwitch& s : m_forced)
        s.forced = s.own = false;
}

bool CPageOption4::OwnsInContainer(std::string_view name) const
{
    return CFieldPage::Owns(name) || FindRow(ControlKind::CheckBox, name);
}

void CPageOption4::LoadSection(const TiXmlElement& section)
{
    ResetControls();
    const TiXmlElement* wrapper = nullptr;
    for (const TiXmlElement* e = section.FirstChildElement(kWrapperName); e; e = e->NextSiblingElement(kWrapperName))
        wrapper = e;
    if (!wrapper)
        return;
    // The last element of each name that the client takes counts.
    CLoadedValues values(*this);
    for (const TiXmlElement* inner = wrapper->FirstChildElement(); inner; inner = inner->NextSiblingElement()) {
        if (const FieldControl* flag = FindRow(ControlKind::CheckBox, inner->ValueStr())) {
            if (const std::optional<bool> on = ReadFlag(*inner))
                Controls().SetChecked(flag->control.id, *on);
            continue;
        }
        const FieldEntry* entry = Find(inner->ValueStr());
        if (!entry)
            continue;
        if (entry->kind == kPort) {
            if (const std::optional<std::int32_t> port = ReadInteger(*inner))
                values.Replace(*entry, QString::number(*port));
            continue;
        }
        const ElementValue value = ReadElementValue(*inner);
        if (value.shape != ElementValue::Shape::Unreadable)
            values.Replace(*entry, Utf8ToWide(value.text));
    }
    SetFields(values);
    UpdateAll();
}

void CPageOption4::SaveSection(TiXmlElement& section)
{
    // Controls changed without telling the page (memory controls) are
    // brought up to date first.
    UpdateAll();
    auto wrapper = std::make_unique<TiXmlElement>(kWrapperName);
    for (const auto& [name, entry] : Map()) {
        const QString text = Controls().Text(entry.id);
        if (text.isEmpty())
            continue;
        if (entry.kind != kPort) {
            AppendTextElement(*wrapper, name, WideToUtf8(text));
        } else if (const std::optional<std::int32_t> port = TypedInteger(text)) {
            AppendTextElement(*wrapper, name, std::to_string(*port));
        } else {
            Message(QStringLiteral("Invalid <") + QString::fromStdString(name)
                                      + QStringLiteral("> value: ") + text,
                                  kSaveProxyCaption, MessageKind::Error);
        }
    }
    for (const FieldControl* row : ElementRows(ControlKind::CheckBox)) {
        bool on = Controls().IsChecked(row->control.id);
        for (const ForcedSwitch& s : m_forced) {
            if (s.switchId == row->control.id && s.forced)
                on = s.own;
        }
        if (on)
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
