#include "pageoption3.h"

#include "document/textconv.h"

#include <tinyxml.h>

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
};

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
    : CFieldPage(132, "Options3", 533, 190, kTable)
{
}

void CPageOption3::LoadSection(const TiXmlElement& section)
{
    ResetControls();
    CLoadedValues values(*this);
    for (const TiXmlElement* child = section.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const FieldEntry* entry = Find(child->ValueStr());
        const char* text = ElementText(*child);
        if (!entry || !text)
            continue;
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
}

} // namespace kestrova
