#include "valuelist.h"

namespace kestrova {

QStringList SplitValueList(const QString& text, QStringView separators)
{
    QStringList values;
    ForEachValue(
        text, [&](QStringView value) { values.append(value.toString()); }, separators);
    return values;
}

} // namespace kestrova
