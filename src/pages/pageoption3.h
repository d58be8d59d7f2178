#pragma once

#include "fieldpage.h"

#include <QStringView>

#include <optional>
#include <string>

namespace kestrova {

// What a value typed in a field of `kind` (CPageOption3::kAboveZero ...)
// is written as, read as the client reads the element: a whole number as a
// C integer literal (010 is 8, 0x10 is 16) written in decimal, a real one
// as strtod reads it (1e2, .5) in its shortest decimal form; blanks around
// it dropped, nothing else around it. Nothing when the field refuses it:
// not such a number, or outside the field's range.
std::optional<std::string> WrittenNumber(QStringView value, int kind);

inline const QString kSaveOption3Caption = QStringLiteral("Save Option3");

// The Numeric options page: eight fields of whole numbers, four lists
// of device numbers (ignore_*_dev), five fields of real numbers
// (max_overdue_days, max_stderr_file_size, max_stdout_file_size,
// rec_half_life_days, start_delay) and the two priority lists
// (process_priority, process_priority_special: "not set", then the levels
// 0 to 5, written only when set).
//
// Load reads each element as the client does (ReadInteger, ReadReal): of
// a single value the last element the client takes counts, and one it
// refuses ("1,000", "12abc") changes nothing, so that a field whose
// elements the client all refuses stays empty, which is the client's
// default; a device list takes every element the client takes. A field
// shows what the client read, in decimal (010 shows 8, 1e2 shows 100),
// also when the field's own range refuses it, so that a save refuses it in
// the open.
//
// Save writes each field's value as WrittenNumber writes it; a single
// value is one value, commas and all. A refused value is reported in a
// message box and left out.
class CPageOption3 : public CFieldPage
{
public:
    // The entry kinds: which numbers a field accepts.
    static constexpr int kAboveZero = 0;       // whole numbers above 0
    static constexpr int kZeroOrMore = 1;      // whole numbers of 0 or more
    static constexpr int kAnyInteger = 2;      // any whole number (ncpus: 0 or less for every CPU)
    static constexpr int kDeviceList = 3;      // device numbers 0 to 63, one element each
    static constexpr int kRealZeroOrMore = 4;  // real numbers of 0 or more
    static constexpr int kAnyReal = 5;         // any real number

    CPageOption3();

    void ResetControls() override;
    void LoadSection(const TiXmlElement& section) override;
    void SaveSection(TiXmlElement& section) override;
    // The fields, then the two priority lists.
    std::vector<PageElement> Elements() const override;
    bool Owns(std::string_view name) const override;

protected:
    void OnInitDialog() override;
    bool HoldsList(const FieldEntry& entry) const override { return entry.kind == kDeviceList; }
};

// A priority level as the client reads the element, -1 to 5; nothing
// when it reads no number, or one that is none of them.
std::optional<int> PriorityLevel(const TiXmlElement& element);

} // namespace kestrova
