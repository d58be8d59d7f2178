#pragma once

#include <QFontMetrics>

namespace kestrova {

// The page templates and the window are measured in dialog units: a
// horizontal unit is a quarter of the font's average character width, a
// vertical unit an eighth of its height. The window uses them only for
// minimum sizes and gaps, so that it grows with the user's font.
inline int DialogUnitsX(const QFontMetrics& metrics, int units)
{
    return (units * metrics.averageCharWidth() + 2) / 4;
}

inline int DialogUnitsY(const QFontMetrics& metrics, int units)
{
    return (units * metrics.height() + 4) / 8;
}

} // namespace kestrova
