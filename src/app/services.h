#pragma once

#include "document/configdocument.h"
#include "nativepath.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace kestrova {

// What the window asks of the machine besides its dialogs: the client's
// data folder, telling the client to re-read its configuration, opening a
// web or mail link with the desktop's handler, and how it writes paths.
struct ClientServices
{
    std::function<QString()> dataDirectory;
    std::function<void(const QString& loadedPath, const MessageOwner& owner)> apply;
    std::function<void(const QUrl& target)> openUrl;
    PathStyle pathStyle = kNativePathStyle;
};

// The real ones: the installed client and the desktop.
ClientServices SystemServices();

} // namespace kestrova
