#include "appicon.h"

// The icons are compiled into this static library; their registration must
// be pulled in by hand. Q_INIT_RESOURCE cannot stand inside a namespace.
static void InitIconResources()
{
    Q_INIT_RESOURCE(kestrova);
}

namespace kestrova {

QIcon AppIcon()
{
    InitIconResources();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 256})
        icon.addFile(QStringLiteral(":/icons/kestrova-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace kestrova
