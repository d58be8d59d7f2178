#pragma once

#include "catalogue/version.h"
#include "document/configdocument.h"
#include "nativepath.h"
#include "secrets/secretstore.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <memory>

namespace kestrova {

// What the window asks of the machine besides its dialogs: the client's
// data folder, telling the client to re-read its configuration, opening a
// web or mail link with the desktop's handler, how it writes paths, and
// the installed client's version (which may take a while to find).
// where client passwords can be remembered.
struct ClientServices
{
    std::function<QString()> dataDirectory;
    std::function<void(const QString& loadedPath, const MessageOwner& owner)> apply;
    std::function<void(const QUrl& target)> openUrl;
    PathStyle pathStyle = kNativePathStyle;
    std::function<std::optional<ClientVersion>()> installedClientVersion = {};
    // The system's secret store for remembered client passwords; empty, or
    // returning null, where there is none.
    std::function<std::unique_ptr<ISecretStore>()> secretStore = {};
};

// The real ones: the installed client and the desktop.
ClientServices SystemServices();

} // namespace kestrova
