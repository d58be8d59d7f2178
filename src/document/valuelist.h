#pragma once

#include <QString>
#include <QStringList>

namespace kestrova {

// The separators of a multi-valued field: COMMA and FULLWIDTH COMMA.
inline constexpr char16_t kValueSeparators[] = u",\uFF0C";
// What joins several loaded values into one field.
inline constexpr char16_t kValueJoiner[] = u",";

// The maximal runs of characters that are not separators, in order. No
// empty values, nothing trimmed.
QStringList SplitValueList(const QString& text, QStringView separators = kValueSeparators);

} // namespace kestrova
