#include "services.h"

#include "client/client.h"
#include "client/clientversion.h"
#include "secrets/systemsecretstore.h"

#include <QDesktopServices>

namespace kestrova {

ClientServices SystemServices()
{
    ClientServices services;
    services.dataDirectory = [] { return GetDataDirectory(); };
    services.apply = [](const QString& loadedPath, const MessageOwner& owner) {
        return PlanApplyConfiguration(loadedPath, owner);
    };
    services.openUrl = [](const QUrl& target) { QDesktopServices::openUrl(target); };
    services.rpcPassword = [](const QString& folder) { return ReadRpcPasswordText(folder); };
    // boinccmd, launched for the local client, needs a moment to start
    // before the client logs its re-read.
    services.rpc.rereadWaitMs = 10000;
    services.installedClientVersion = [] { return InstalledClientVersion(); };
    services.secretStore = [] { return std::make_unique<CSystemSecretStore>(); };
    return services;
}

} // namespace kestrova
