#include "loadchanges.h"

namespace kestrova {

QString LoadChangesText(const std::vector<ReadingChange>& changes)
{
    if (changes.empty())
        return {};
    constexpr std::size_t kShown = 20;
    QString text = changes.size() == 1
                       ? QStringLiteral("A save will change what the client reads from 1 element of this file:")
                       : QStringLiteral("A save will change what the client reads from %1 elements of this file:")
                             .arg(changes.size());
    for (std::size_t i = 0; i < changes.size() && i < kShown; ++i)
        text += u'\n' + DescribeChange(changes[i]);
    if (changes.size() > kShown)
        text += QStringLiteral("\n... and %1 more (Check lists them all).").arg(changes.size() - kShown);
    text += QStringLiteral("\nCheck these values on the pages before saving.");
    return text;
}

} // namespace kestrova
