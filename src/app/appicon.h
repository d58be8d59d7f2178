#pragma once

#include <QIcon>

namespace kestrova {

// The program's icon in all its sizes.
QIcon AppIcon();

} // namespace kestrova
