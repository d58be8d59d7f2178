#include "pageoption3.h"

#include "catalogue/clientxml.h"
#include "document/textconv.h"

#include <tinyxml.h>

#include <algorithm>
#include <iterator>
#include <limits>

namespace kestrova {

namespace {

constexpr int kZero = CPageOption3::kZeroAllowed;
constexpr int kReal = CPageOption3::kRealNumber;
constexpr EditStyle kDigits = EditStyle::DigitsOnly;
constexpr EditStyle kDecimal = EditStyle::Decimal;
constexpr EditStyle kAny = EditStyle::Plain;

// Dialog 132 in template order: each field's label, edit field and hint,
// the fields in their tab order (1011 to 1020 stand before 1021, 1023,
// 1025, 1026 and 1028). Every edit field is 48 x 14.
constexpr FieldControl kTable[] = {
    FieldLabel("ignore_ati_dev", 60, 9, 49, 8),
    FieldEdit("ignore_ati_dev", 1011, 122, 9, 48, 14, kZero, kAny),
    FieldLabel("([0|1|2|3], comma separated)", 179, 9, 97, 8),
    FieldLabel("ignore_intel_dev", 55, 25, 54, 8),
    FieldEdit("ignore_intel_dev", 1012, 122, 25, 48, 14, kZero, kAny),
    FieldLabel("([0|1|2|3], comma separated)", 179, 25, 97, 8),
    FieldLabel("max_file_xfers", 61, 105, 48, 8),
    FieldEdit("max_file_xfers", 1013, 122, 105, 48, 14, 0, kDigits),
    FieldLabel("(Default: 8)", 179, 105, 38, 8),
    FieldLabel("max_file_xfers_per_project", 19, 121, 90, 8),
    FieldEdit("max_file_xfers_per_project", 1014, 122, 121, 48, 14, 0, kDigits),
    FieldLabel("(Default: 2)", 179, 121, 38, 8),
    FieldLabel("max_stderr_file_size", 42, 137, 67, 8),
    FieldEdit("max_stderr_file_size", 1015, 122, 137, 48, 14, kReal, kDecimal),
    FieldLabel("(Default: 2097152)", 179, 137, 62, 8),
    FieldLabel("max_stdout_file_size", 41, 153, 68, 8),
    FieldEdit("max_stdout_file_size", 1016, 122, 153, 48, 14, kReal, kDecimal),
    FieldLabel("(Default: 2097152)", 179, 153, 62, 8),
    FieldLabel("max_tasks_reported", 42, 169, 67, 8),
    FieldEdit("max_tasks_reported", 1017, 122, 169, 48, 14, 0, kDigits),
    FieldLabel("ncpus", 363, 7, 20, 8),
    FieldEdit("ncpus", 1018, 396, 7, 48, 14, kZero, kDigits),
    FieldLabel("save_stats_days", 327, 39, 56, 8),
    FieldEdit("save_stats_days", 1019, 396, 39, 48, 14, 0, kDigits),
    FieldLabel("(Default: 30 days)", 452, 39, 60, 8),
    FieldLabel("start_delay", 345, 55, 38, 8),
    FieldEdit("start_delay", 1020, 396, 55, 48, 14, kReal, kDecimal),
    FieldLabel("(seconds)", 452, 55, 32, 8),
    FieldLabel("ignore_nvidia_dev", 49, 41, 60, 8),
    FieldEdit("ignore_nvidia_dev", 1021, 122, 41, 48, 14, kZero, kAny),
    FieldLabel("([0|1|2|3], comma separated)", 179, 41, 97, 8),
    FieldLabel("http_transfer_timeout", 37, 57, 72, 8),
    FieldEdit("http_transfer_timeout", 1023, 122, 57, 48, 14, 0, kAny),
    FieldLabel("(Default: 300 seconds)", 179, 57, 74, 8),
    FieldLabel("http_transfer_timeout_bps", 21, 73, 88, 8),
    FieldEdit("http_transfer_timeout_bps", 1025, 122, 73, 48, 14, 0, kAny),
    FieldLabel("(bps)", 179, 74, 18, 8),
    FieldLabel("max_event_log_lines", 41, 89, 68, 8),
    FieldEdit("max_event_log_lines", 1026, 122, 89, 48, 14, kZero, kAny),
    FieldLabel("(Default: 2000)", 179, 89, 50, 8),
    FieldLabel("rec_half_life_days", 322, 23, 60, 8),
    FieldEdit("rec_half_life_days", 1028, 396, 23, 48, 14, kReal, kDecimal),
    FieldLabel("(Default: 10 days)", 452, 23, 60, 8),
    // The options of newer clients, below start_delay.
    FieldLabel("max_overdue_days", 321, 71, 62, 8),
    FieldEdit("max_overdue_days", 1029, 396, 71, 48, 14, kReal, kDecimal),
    FieldLabel("(days; none: never)", 452, 71, 64, 8),
    FieldLabel("ignore_apple_dev", 325, 87, 58, 8),
    FieldEdit("ignore_apple_dev", 1030, 396, 87, 48, 14, kZero, kAny),
    FieldLabel("([0|1|2|3], comma separated)", 452, 87, 97, 8),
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

bool IsSpace(QChar c)
{
    switch (c.unicode()) {
    case u' ': case u'\t': case u'\n': case u'\v': case u'\f': case u'\r': return true;
    default: return false;
    }
}

} // namespace

std::int32_t ReadNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';

    // Accumulate the magnitude towards the limit, saturating there.
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    const std::int64_t limit = negative ? kMax + 1 : kMax;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        magnitude = magnitude * 10 + (text[i].unicode() - u'0');
        if (magnitude > limit)
            magnitude = limit;
    }
    return std::int32_t(negative ? -magnitude : magnitude);
}

bool IsAllZeros(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c != u'0')
            return false;
    }
    return true;
}

bool IsAcceptedNumber(QStringView text, bool zeroAllowed)
{
    const std::int32_t n = ReadNumber(text);
    return n > 0 || (n == 0 && zeroAllowed && IsAllZeros(text));
}

std::optional<std::string> PositiveDecimal(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';

    std::string whole, fraction;
    bool point = false, digit = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            (point ? fraction : whole) += char(c);
            digit = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // No leading zeros, no trailing zeros after the point, no point
    // without a fraction, a 0 before a point with nothing before it.
    whole.erase(0, whole.find_first_not_of('0'));
    fraction.erase(fraction.find_last_not_of('0') + 1);
    if (!digit || negative || (whole.empty() && fraction.empty()))
        return std::nullopt;
    std::string shortest = whole.empty() ? std::string("0") : whole;
    if (!fraction.empty())
        shortest += '.' + fraction;
    return shortest;
}

bool AcceptsNumber(QStringView value, int kind)
{
    if (kind == CPageOption3::kRealNumber)
        return PositiveDecimal(value).has_value();
    return IsAcceptedNumber(value, kind == CPageOption3::kZeroAllowed);
}

std::optional<std::string> WrittenNumber(QStringView value, int kind)
{
    if (kind == CPageOption3::kRealNumber)
        return PositiveDecimal(value);
    if (!IsAcceptedNumber(value, kind == CPageOption3::kZeroAllowed))
        return std::nullopt;
    return std::to_string(ReadNumber(value));   // as "%d" writes it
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

std::optional<int> PriorityLevel(const char* text)
{
    // The client reads the level as a C integer literal, blanks around it dropped.
    std::string_view trimmed(text);
    constexpr std::string_view kBlanks = " \t\n\v\f\r";
    trimmed.remove_prefix(std::min(trimmed.size(), trimmed.find_first_not_of(kBlanks)));
    trimmed.remove_suffix(trimmed.size() - (trimmed.find_last_not_of(kBlanks) + 1));
    const CInteger read = ReadCInteger(trimmed);
    if (!read.complete || read.overflow || read.value < kFirstPriority
        || read.value >= kFirstPriority + std::int64_t(std::size(kPriorityItems)))
        return std::nullopt;
    return int(read.value);
}

void CPageOption3::LoadSection(const TiXmlElement& section)
{
    ResetControls();
    CLoadedValues values(*this);
    for (const TiXmlElement* child = section.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const FieldEntry* entry = Find(child->ValueStr());
        const char* text = ElementText(*child);
        if (!text)
            continue;
        if (!entry) {
            // A priority: each element read replaces the one before, as in the client.
            const FieldControl* choice = FindRow(ControlKind::ComboBox, child->ValueStr());
            if (const std::optional<int> level = choice ? PriorityLevel(text) : std::nullopt)
                Controls().ComboSetSelection(choice->control.id, *level - kFirstPriority);
            continue;
        }
        // The field shows the text as stored, not the number read from it.
        const QString value = Utf8ToWide(text);
        if (AcceptsNumber(value, entry->kind))
            values.Add(*entry, value);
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
