#include "services.h"

#include "client/client.h"
#include "client/clientversion.h"
#include "secrets/keychainstore.h"

#include <QDesktopServices>

namespace kestrova {

ClientServices SystemServices()
{
    ClientServices services{
        [] { return GetDataDirectory(); },
        [](const QString& loadedPath, const MessageOwner& owner) { ApplyConfiguration(loadedPath, owner); },
        [](const QUrl& target) { QDesktopServices::openUrl(target); },
    };
    services.installedClientVersion = [] { return InstalledClientVersion(); };
    services.secretStore = [] { return std::make_unique<CKeychainSecretStore>(); };
    return services;
}

} // namespace kestrova
