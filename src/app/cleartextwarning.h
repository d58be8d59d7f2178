#pragma once

// GUI RPC is not encrypted: once authorised, everything travels in clear,
// the file and the proxy passwords in it included. Before a file holding a
// proxy password first goes to a client on another machine, the user is
// told so and chooses to go on or stop. Once they have gone on, the
// profile remembers that they were warned (only that: never a password),
// and the question is not asked again.

#include "rpc/endpoint.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QSettings;
class QWidget;

namespace kestrova {

class IDialogs;

// Whether `text` sets a proxy password: a non-empty http_user_passwd or
// socks5_user_passwd in options/proxy_info. A text that does not parse
// counts as holding one when such an element appears in it at all.
bool HoldsProxyPassword(const QByteArray& text);

// Whether `endpoint` is this machine: localhost, a loopback address, this
// machine's host name or one of its own addresses (nothing is looked up).
bool IsThisMachine(const RpcEndpoint& endpoint);

class CCleartextWarning
{
public:
    static const QString kCaption;       // "Send cc_config.xml"
    static const QString kSettingsKey;   // where the profile keeps "warned"

    CCleartextWarning(IDialogs& dialogs, QSettings& settings);

    // Whether `text` may be sent to `hosts`: true without a question when
    // it holds no proxy password, every host is this machine, or the user
    // has been warned before; otherwise the user's answer, remembered when
    // it is Yes. The arguments come in the order the Apply to clients
    // dialog's hook for this question takes them.
    bool Confirm(QWidget* owner, const QList<RpcEndpoint>& hosts, const QByteArray& text);

    bool Warned() const;

private:
    IDialogs& m_dialogs;
    QSettings& m_settings;
};

} // namespace kestrova
