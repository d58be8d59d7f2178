#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace kestrova {

// The separators of a multi-valued field: COMMA and FULLWIDTH COMMA.
inline constexpr char16_t kValueSeparators[] = u",\uFF0C";
// What joins several loaded values into one field.
inline constexpr char16_t kValueJoiner[] = u",";

// The maximal runs of characters that are not separators, in order. No
// empty values, nothing trimmed.
QStringList SplitValueList(const QString& text, QStringView separators = kValueSeparators);

// The same values handed to `visit` one by one, as views into `text`.
template <typename Visit>
void ForEachValue(QStringView text, Visit&& visit, QStringView separators = kValueSeparators)
{
    const auto isSeparator = [separators](QChar c) {
        for (QChar separator : separators) {
            if (c == separator)
                return true;
        }
        return false;
    };
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isSeparator(text[i])) {
            if (start < 0)
                start = i;
        } else if (start >= 0) {
            visit(text.sliced(start, i - start));
            start = -1;
        }
    }
    if (start >= 0)
        visit(text.sliced(start));
}

} // namespace kestrova
