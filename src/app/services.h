#pragma once

#include "catalogue/version.h"
#include "client/client.h"
#include "document/configdocument.h"
#include "nativepath.h"
#include "rpc/hostjob.h"
#include "secrets/secretstore.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace kestrova {

// What the window asks of the machine besides its dialogs: the client's
// data folder, who re-reads a saved file (the local client through
// boinccmd, or a remote one to ask over GUI RPC), opening a web or mail
// link with the desktop's handler, how it writes paths, reading a GUI RPC
// password file, where this machine's client answers GUI RPC, the time
// limits of GUI RPC, the installed client's version (which may take a while
// to find) and where client passwords can be remembered.
struct ClientServices
{
    std::function<QString()> dataDirectory;
    std::function<ApplyRequest(const QString& loadedPath, const MessageOwner& owner)> apply;
    std::function<void(const QUrl& target)> openUrl;
    PathStyle pathStyle = kNativePathStyle;
    std::function<std::optional<ClientVersion>()> installedClientVersion = {};
    // The system's secret store for remembered client passwords; empty, or
    // returning null, where there is none.
    std::function<std::unique_ptr<ISecretStore>()> secretStore = {};
    // The password in `folder`'s gui_rpc_auth.cfg; none when it cannot be read.
    std::function<std::optional<QString>(const QString& folder)> rpcPassword;
    RpcEndpoint localClient{QStringLiteral("127.0.0.1"), kDefaultGuiRpcPort};
    HostJobOptions rpc;
};

// The real ones: the installed client and the desktop.
ClientServices SystemServices();

} // namespace kestrova
