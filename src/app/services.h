#pragma once

#include "document/configdocument.h"
#include "nativepath.h"
#include "secrets/secretstore.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace kestrova {

// What the window asks of the machine besides its dialogs: the client's
// data folder, telling the client to re-read its configuration, opening a
// web or mail link with the desktop's handler, how it writes paths, and
// where client passwords can be remembered.
struct ClientServices
{
    std::function<QString()> dataDirectory;
    std::function<void(const QString& loadedPath, const MessageOwner& owner)> apply;
    std::function<void(const QUrl& target)> openUrl;
    PathStyle pathStyle = kNativePathStyle;
    // The system's secret store for remembered client passwords; empty, or
    // returning null, where there is none.
    std::function<std::unique_ptr<ISecretStore>()> secretStore = {};
};

// The real ones: the installed client and the desktop.
ClientServices SystemServices();

} // namespace kestrova
