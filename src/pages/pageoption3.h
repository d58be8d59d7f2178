#pragma once

#include "fieldpage.h"

#include <QStringView>

#include <cstdint>

namespace kestrova {

// A text read as a 32-bit number the way strtol reads it, in base 10:
// white space (blank, tab, line breaks, vertical tab, form feed) skipped,
// one optional sign, then the ASCII digits up to the first other
// character; no digits reads as 0; beyond the range, the nearest limit.
std::int32_t ReadNumber(QStringView text);
// Not empty and only the digit 0.
bool IsAllZeros(QStringView text);
// Parts 2.4's rule for a loaded text and a value alike: a number above
// 0, or 0 written as all zeros where zero is allowed.
bool IsAcceptedNumber(QStringView text, bool zeroAllowed);

inline const QString kSaveOption3Caption = QStringLiteral("Save Option3");

// The Numeric options page: fifteen fields of whole numbers.
// Every loaded element of a name that reads as an accepted number is
// joined into its field as stored; on save each field is split at commas
// and each accepted value written as "%d" of its number, every other one
// refused with a message box. An element without text is ignored.
class CPageOption3 : public CFieldPage
{
public:
    // The entry's kind: whether the value 0 is accepted.
    static constexpr int kZeroAllowed = 1;

    CPageOption3();

    void LoadSection(const TiXmlElement& section) override;
    void SaveSection(TiXmlElement& section) override;
};

} // namespace kestrova
