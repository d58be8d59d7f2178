#include "valuelist.h"

namespace kestrova {

QStringList SplitValueList(const QString& text, QStringView separators)
{
    QStringList values;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool separator = i == text.size() || separators.contains(text.at(i));
        if (!separator) {
            if (start < 0)
                start = i;
        } else if (start >= 0) {
            values.append(text.mid(start, i - start));
            start = -1;
        }
    }
    return values;
}

} // namespace kestrova
