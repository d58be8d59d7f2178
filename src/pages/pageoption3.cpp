#include "pageoption3.h"

#include "document/clientvalue.h"
#include "document/textconv.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdint>
#include <iterator>

namespace kestrova {

namespace {

constexpr int kAbove = CPageOption3::kAboveZero;
constexpr int kZero = CPageOption3::kZeroOrMore;
constexpr int kInt = CPageOption3::kAnyInteger;
constexpr int kDevices = CPageOption3::kDeviceList;
constexpr int kReal = CPageOption3::kRealZeroOrMore;
constexpr int kAnyReal = CPageOption3::kAnyReal;
constexpr EditStyle kDigits = EditStyle::DigitsOnly;
constexpr EditStyle kDecimal = EditStyle::Decimal;
constexpr EditStyle kAny = EditStyle::Plain;

constexpr const char* kDeviceHint = "(0 to 63, comma separated)";

// Dialog 132 in template order: each field's label, edit field and hint,
// the fields in their tab order (1011 to 1020 stand before 1021, 1023,
// 1025, 1026 and 1028). Every edit field is 48 x 14.
constexpr FieldControl kTable[] = {
    FieldLabel("ignore_ati_dev", 60, 9, 49, 8),
    FieldEdit("ignore_ati_dev", 1011, 122, 9, 48, 14, kDevices, kAny),
    FieldLabel(kDeviceHint, 179, 9, 97, 8),
    FieldLabel("ignore_intel_dev", 55, 25, 54, 8),
    FieldEdit("ignore_intel_dev", 1012, 122, 25, 48, 14, kDevices, kAny),
    FieldLabel(kDeviceHint, 179, 25, 97, 8),
    FieldLabel("max_file_xfers", 61, 105, 48, 8),
    FieldEdit("max_file_xfers", 1013, 122, 105, 48, 14, kAbove, kDigits),
    FieldLabel("(Default: 8)", 179, 105, 38, 8),
    FieldLabel("max_file_xfers_per_project", 19, 121, 90, 8),
    FieldEdit("max_file_xfers_per_project", 1014, 122, 121, 48, 14, kAbove, kDigits),
    FieldLabel("(Default: 2)", 179, 121, 38, 8),
    FieldLabel("max_stderr_file_size", 42, 137, 67, 8),
    FieldEdit("max_stderr_file_size", 1015, 122, 137, 48, 14, kReal, kDecimal),
    FieldLabel("(Default: 2097152)", 179, 137, 62, 8),
    FieldLabel("max_stdout_file_size", 41, 153, 68, 8),
    FieldEdit("max_stdout_file_size", 1016, 122, 153, 48, 14, kReal, kDecimal),
    FieldLabel("(Default: 2097152)", 179, 153, 62, 8),
    FieldLabel("max_tasks_reported", 42, 169, 67, 8),
    FieldEdit("max_tasks_reported", 1017, 122, 169, 48, 14, kZero, kDigits),
    FieldLabel("ncpus", 363, 7, 20, 8),
    FieldEdit("ncpus", 1018, 396, 7, 48, 14, kInt, kAny),
    FieldLabel("save_stats_days", 327, 39, 56, 8),
    FieldEdit("save_stats_days", 1019, 396, 39, 48, 14, kAbove, kDigits),
    FieldLabel("(Default: 30 days)", 452, 39, 60, 8),
    FieldLabel("start_delay", 345, 55, 38, 8),
    FieldEdit("start_delay", 1020, 396, 55, 48, 14, kReal, kDecimal),
    FieldLabel("(seconds)", 452, 55, 32, 8),
    FieldLabel("ignore_nvidia_dev", 49, 41, 60, 8),
    FieldEdit("ignore_nvidia_dev", 1021, 122, 41, 48, 14, kDevices, kAny),
    FieldLabel(kDeviceHint, 179, 41, 97, 8),
    FieldLabel("http_transfer_timeout", 37, 57, 72, 8),
    FieldEdit("http_transfer_timeout", 1023, 122, 57, 48, 14, kAbove, kAny),
    FieldLabel("(Default: 300 seconds)", 179, 57, 74, 8),
    FieldLabel("http_transfer_timeout_bps", 21, 73, 88, 8),
    FieldEdit("http_transfer_timeout_bps", 1025, 122, 73, 48, 14, kAbove, kAny),
    FieldLabel("(bps)", 179, 74, 18, 8),
    FieldLabel("max_event_log_lines", 41, 89, 68, 8),
    FieldEdit("max_event_log_lines", 1026, 122, 89, 48, 14, kZero, kAny),
    FieldLabel("(Default: 2000)", 179, 89, 50, 8),
    FieldLabel("rec_half_life_days", 322, 23, 60, 8),
    FieldEdit("rec_half_life_days", 1028, 396, 23, 48, 14, kAnyReal, kAny),
    FieldLabel("(Default: 10 days)", 452, 23, 60, 8),
    // The options of newer clients, below start_delay.
    FieldLabel("max_overdue_days", 321, 71, 62, 8),
    FieldEdit("max_overdue_days", 1029, 396, 71, 48, 14, kAnyReal, kAny),
    FieldLabel("(days; below 0: never)", 452, 71, 76, 8),
    FieldLabel("ignore_apple_dev", 325, 87, 58, 8),
    FieldEdit("ignore_apple_dev", 1030, 396, 87, 48, 14, kDevices, kAny),
    FieldLabel(kDeviceHint, 452, 87, 97, 8),
    FieldLabel("process_priority", 327, 103, 56, 8),
    FieldChoice("process_priority", 1031, 396, 103, 54, 100),
    FieldLabel("process_priority_special", 299, 119, 84, 8),
    FieldChoice("process_priority_special", 1032, 396, 119, 54, 100),
};

// The client's priority levels, from -1 (its own choice, written as
// nothing) to 5.
constexpr const char16_t* kPriorityItems[] = {u"not set", u"lowest", u"low", u"normal",
                                              u"high", u"highest", u"real-time"};
constexpr int kFirstPriority = -1;

bool IsReal(int kind)
{
    return kind == CPageOption3::kRealZeroOrMore || kind == CPageOption3::kAnyReal;
}

// What a loaded element shows: the number the client reads from it, in
// the form a save writes; nothing when the client reads none.
std::optional<QString> LoadedNumber(const TiXmlElement& element, int kind)
{
    if (IsReal(kind)) {
        const std::optional<double> read = ReadReal(element);
        return read ? std::optional<QString>(QString::fromStdString(ShortestReal(*read))) : std::nullopt;
    }
    const std::optional<std::int32_t> read = ReadInteger(element);
    return read ? std::optional<QString>(QString::number(*read)) : std::nullopt;
}

} // namespace

std::optional<std::string> WrittenNumber(QStringView value, int kind)
{
    if (IsReal(kind)) {
        const std::optional<double> read = TypedReal(value);
        if (!read || !std::isfinite(*read) || (kind == CPageOption3::kRealZeroOrMore && *read < 0))
            return std::nullopt;
        return ShortestReal(*read);
    }
    const std::optional<std::int32_t> read = TypedInteger(value);
    if (!read)
        return std::nullopt;
    const bool inRange = kind == CPageOption3::kAboveZero    ? *read > 0
                         : kind == CPageOption3::kZeroOrMore ? *read >= 0
                         : kind == CPageOption3::kDeviceList ? *read >= 0 && *read < kMaxCoprocInstances
                                                             : true;
    if (!inRange)
        return std::nullopt;
    return std::to_string(*read);
}

CPageOption3::CPageOption3()
    : CFieldPage(132, "Options3", 560, 190, kTable)
{
}

void CPageOption3::OnInitDialog()
{
    for (const FieldControl* row : ElementRows(ControlKind::ComboBox)) {
        for (const char16_t* item : kPriorityItems)
            Controls().ComboAppend(row->control.id, QString::fromUtf16(item));
    }
    CFieldPage::OnInitDialog();
}

void CPageOption3::ResetControls()
{
    CFieldPage::ResetControls();
    for (const FieldControl* row : ElementRows(ControlKind::ComboBox))
        Controls().ComboSetSelection(row->control.id, 0);
}

bool CPageOption3::Owns(std::string_view name) const
{
    return CFieldPage::Owns(name) || FindRow(ControlKind::ComboBox, name);
}

std::vector<PageElement> CPageOption3::Elements() const
{
    std::vector<PageElement> out = CFieldPage::Elements();
    for (const FieldControl* row : ElementRows(ControlKind::ComboBox))
        out.push_back({nullptr, row->element, ControlKind::ComboBox, row->control.id});
    return out;
}

std::optional<int> PriorityLevel(const TiXmlElement& element)
{
    const std::optional<std::int32_t> read = ReadInteger(element);
    if (!read || *read < kFirstPriority || *read >= kFirstPriority + int(std::size(kPriorityItems)))
        return std::nullopt;
    return int(*read);
}

void CPageOption3::LoadSection(const TiXmlElement& section)
{
    ResetControls();
    CLoadedValues values(*this);
    for (const TiXmlElement* child = section.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const FieldEntry* entry = Find(child->ValueStr());
        if (!entry) {
            // A priority: each element read replaces the one before, as in the client.
            const FieldControl* choice = FindRow(ControlKind::ComboBox, child->ValueStr());
            if (const std::optional<int> level = choice ? PriorityLevel(*child) : std::nullopt)
                Controls().ComboSetSelection(choice->control.id, *level - kFirstPriority);
            continue;
        }
        const std::optional<QString> number = LoadedNumber(*child, entry->kind);
        if (!number)
            continue;
        if (HoldsList(*entry))
            values.Add(*entry, *number);
        else
            values.Replace(*entry, *number);
    }
    SetFields(values);
}

void CPageOption3::SaveSection(TiXmlElement& section)
{
    SaveValueLists(section, kSaveOption3Caption,
                   [](const FieldEntry& entry, QStringView value) { return WrittenNumber(value, entry.kind); });
    for (const FieldControl* row : ElementRows(ControlKind::ComboBox)) {
        const int selection = Controls().ComboSelection(row->control.id);
        if (selection > 0)
            AppendTextElement(section, row->element, std::to_string(selection + kFirstPriority));
    }
}

} // namespace kestrova
