#include "services.h"

#include "client/client.h"

#include <QDesktopServices>

namespace kestrova {

ClientServices SystemServices()
{
    return {
        [] { return GetDataDirectory(); },
        [](const QString& loadedPath, const MessageOwner& owner) { ApplyConfiguration(loadedPath, owner); },
        [](const QUrl& target) { QDesktopServices::openUrl(target); },
    };
}

} // namespace kestrova
