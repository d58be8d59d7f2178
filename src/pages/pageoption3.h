#pragma once

#include "fieldpage.h"

#include <QStringView>

#include <cstdint>
#include <optional>
#include <string>

namespace kestrova {

// A text read as a 32-bit number the way strtol reads it, in base 10:
// white space (blank, tab, line breaks, vertical tab, form feed) skipped,
// one optional sign, then the ASCII digits up to the first other
// character; no digits reads as 0; beyond the range, the nearest limit.
std::int32_t ReadNumber(QStringView text);
// Not empty and only the digit 0.
bool IsAllZeros(QStringView text);
// The rule of the whole-number fields for a loaded text and a value
// alike: a number above 0, or 0 written as all zeros where zero is allowed.
bool IsAcceptedNumber(QStringView text, bool zeroAllowed);

// The real-number fields' rule, the client reading them as doubles: the
// number a text begins with (white space skipped, one optional sign, then
// digits with at most one '.', at least one digit; the rest ignored), in
// its shortest decimal form ("0.50" is 0.5, ".5" 0.5, "5." 5, "007.5"
// 7.5) when it is above 0; nothing otherwise. Exact: the digits are not
// rounded through a double.
std::optional<std::string> PositiveDecimal(QStringView text);

// What a value of a field of `kind` (CPageOption3::kAboveZero ...) is
// written as: "%d" of its whole number, or the shortest decimal form of a
// real one; nothing when the field refuses it.
std::optional<std::string> WrittenNumber(QStringView value, int kind);
// Whether it has a WrittenNumber; a loaded element is shown when it has.
bool AcceptsNumber(QStringView value, int kind);

inline const QString kSaveOption3Caption = QStringLiteral("Save Option3");

// The Numeric options page: twelve fields of whole numbers, five of
// real numbers (max_overdue_days, max_stderr_file_size,
// max_stdout_file_size, rec_half_life_days, start_delay) and the two
// priority lists (process_priority, process_priority_special: "not set",
// then the levels 0 to 5, written only when set; the last element of
// each name counts, as in the client). Every loaded element of a name whose
// text its field accepts is joined into the field as stored; on save each
// field is split at commas and each accepted value written in its normal
// form (WrittenNumber), every other one refused with a message box. An
// element without text is ignored.
class CPageOption3 : public CFieldPage
{
public:
    // The entry kinds: which numbers a field accepts.
    static constexpr int kAboveZero = 0;     // whole numbers above 0
    static constexpr int kZeroAllowed = 1;   // whole numbers, 0 as well
    static constexpr int kRealNumber = 2;    // decimal numbers above 0

    CPageOption3();

    void ResetControls() override;
    void LoadSection(const TiXmlElement& section) override;
    void SaveSection(TiXmlElement& section) override;
    // The fields, then the two priority lists.
    std::vector<PageElement> Elements() const override;
    bool Owns(std::string_view name) const override;

protected:
    void OnInitDialog() override;
};

// A priority level as the client reads it, -1 to 5; nothing for a text
// it does not read as one of them.
std::optional<int> PriorityLevel(const char* text);

} // namespace kestrova
