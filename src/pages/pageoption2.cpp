#include "pageoption2.h"

#include "document/clientvalue.h"
#include "document/textconv.h"

#include <tinyxml.h>

#include <iterator>
#include <string_view>

namespace kestrova {

namespace {

// Dialog 131 in template order, which is also the tab order of the
// fields and the list.
constexpr FieldControl kTable[] = {
    FieldEdit("alt_platform", 1004, 112, 15, 94, 14, kNameList),
    FieldLabel("alt_platform", 56, 15, 40, 8),
    FieldLabel("(comma separated)", 216, 15, 63, 8),
    FieldEdit("exclusive_app", 1005, 112, 31, 94, 14, kProgramList),
    FieldLabel("exclusive_app", 50, 31, 46, 8),
    FieldEdit("exclusive_gpu_app", 1006, 112, 47, 94, 14, kProgramList),
    FieldLabel("exclusive_gpu_app", 34, 47, 62, 8),
    FieldEdit("client_download_url", 1007, 112, 71, 174, 14, kWebAddress),
    FieldLabel("client_download_url", 32, 71, 64, 16),
    FieldEdit("client_version_check_url", 1008, 112, 87, 174, 14, kWebAddress),
    FieldLabel("client_version_check_url", 17, 87, 79, 8),
    FieldEdit("network_test_url", 1009, 112, 103, 174, 14, kWebAddress),
    FieldLabel("network_test_url", 40, 103, 56, 8),
    FieldLabel("force_auth", 60, 155, 36, 8),
    FieldChoice("force_auth", CPageOption2::kForceAuthId, 112, 155, 94, 39),
    FieldLabel("(mainly for WCG)", 216, 155, 56, 8),
    FieldLabel("(comma separated)", 216, 31, 63, 8),
    FieldLabel("(comma separated)", 216, 47, 63, 8),
    FieldEdit("data_dir", 1011, 112, 127, 94, 14, kPlainText),
    FieldLabel("data_dir", 68, 127, 28, 8),
    // The options of newer clients, below force_auth.
    FieldEdit("device_name", 1012, 112, 175, 94, 14, kPlainText),
    FieldLabel("device_name", 54, 175, 42, 8),
    FieldEdit("ignore_tty", 1013, 112, 191, 94, 14, kNameList),
    FieldLabel("ignore_tty", 62, 191, 34, 8),
    FieldLabel("(comma separated)", 216, 191, 63, 8),
    FieldEdit("disallowed_wsl", 1014, 112, 207, 94, 14, kNameList),
    FieldLabel("disallowed_wsl", 46, 207, 50, 8),
    FieldLabel("(comma separated)", 216, 207, 63, 8),
};

constexpr const char* kForceAuthName = "force_auth";
// Index 0 means that no force_auth element is written.
constexpr const char16_t* kForceAuthItems[] = {u"none", u"basic", u"digest", u"gss-negotiate", u"ntlm"};

char16_t AsciiLower(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'A' && u <= u'Z' ? char16_t(u - u'A' + u'a') : u;
}

// Whether `part` of `value` equals `lower` with ASCII capitals made small
// (not Unicode case folding: U+017F is no s here).
bool EqualsAsciiLower(QStringView part, std::u16string_view lower)
{
    if (std::size_t(part.size()) != lower.size())
        return false;
    for (qsizetype i = 0; i < part.size(); ++i) {
        if (AsciiLower(part[i]) != lower[std::size_t(i)])
            return false;
    }
    return true;
}

} // namespace

bool IsValidProgramName(QStringView value, bool endInExe)
{
    // A value shorter than four characters is compared whole: invalid.
    return !endInExe || EqualsAsciiLower(value.right(4), u".exe");
}

bool IsValidWebAddress(QStringView value)
{
    return EqualsAsciiLower(value.left(7), u"http://") || EqualsAsciiLower(value.left(8), u"https://");
}

CPageOption2::CPageOption2()
    : CFieldPage(131, "Options2", 316, 223, kTable)
{
}

void CPageOption2::OnInitDialog()
{
    for (const char16_t* item : kForceAuthItems)
        Controls().ComboAppend(kForceAuthId, QString::fromUtf16(item));
    Controls().ComboSetSelection(kForceAuthId, 0);
    CFieldPage::OnInitDialog();
}

void CPageOption2::ResetControls()
{
    CFieldPage::ResetControls();
    Controls().ComboSetSelection(kForceAuthId, 0);
}

bool CPageOption2::Owns(std::string_view name) const
{
    return CFieldPage::Owns(name) || name == kForceAuthName;
}

void CPageOption2::LoadSection(const TiXmlElement& section)
{
    ResetControls();
    CLoadedValues values(*this);
    for (const TiXmlElement* child = section.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const FieldEntry* entry = Find(child->ValueStr());
        if (!entry)
            continue;
        const ElementValue value = ReadElementValue(*child);
        if (value.shape == ElementValue::Shape::Unreadable)
            continue;
        const QString text = Utf8ToWide(value.text);
        if (HoldsList(*entry)) {
            if (!text.isEmpty())
                values.Add(*entry, text);
        } else {
            values.Replace(*entry, text);
        }
    }
    SetFields(values);

    // As the client reads force_auth: the last element counts, made
    // small (ASCII), and acts only when it is one of the methods exactly;
    // anything else is no forced method, "none".
    int method = 0;
    for (const TiXmlElement* e = section.FirstChildElement(kForceAuthName); e; e = e->NextSiblingElement(kForceAuthName)) {
        const ElementValue value = ReadElementValue(*e);
        if (value.shape == ElementValue::Shape::Unreadable)
            continue;
        const QString text = Utf8ToWide(value.text);
        method = 0;
        for (int i = 1; i < int(std::size(kForceAuthItems)); ++i) {
            if (EqualsAsciiLower(text, kForceAuthItems[i]))
                method = i;
        }
    }
    Controls().ComboSetSelection(kForceAuthId, method);
}

std::vector<PageElement> CPageOption2::Elements() const
{
    std::vector<PageElement> out = CFieldPage::Elements();
    out.push_back({nullptr, kForceAuthName, ControlKind::ComboBox, kForceAuthId});
    return out;
}

void CPageOption2::SaveSection(TiXmlElement& section)
{
    SaveValueLists(section, kSaveOption2Caption,
                   [](const FieldEntry& entry, QStringView value) -> std::optional<std::string> {
                       const bool valid = entry.kind == kProgramList  ? IsValidProgramName(value)
                                          : entry.kind == kWebAddress ? IsValidWebAddress(value)
                                                                      : true;
                       if (!valid)
                           return std::nullopt;
                       return WideToUtf8(value);
                   });

    const int selection = Controls().ComboSelection(kForceAuthId);
    if (selection > 0)
        AppendTextElement(section, kForceAuthName, WideToUtf8(Controls().ComboItemText(kForceAuthId, selection)));
}

} // namespace kestrova
