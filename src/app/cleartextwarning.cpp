#include "cleartextwarning.h"

#include "dialogs.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QSettings>

#include <tinyxml.h>

#include <string>

namespace kestrova {

const QString CCleartextWarning::kCaption = QStringLiteral("Send cc_config.xml");
const QString CCleartextWarning::kSettingsKey = QStringLiteral("Warnings/CleartextProxyPasswordWarned");

namespace {

const char* const kPasswordElements[] = {"http_user_passwd", "socks5_user_passwd"};

} // namespace

bool HoldsProxyPassword(const QByteArray& text)
{
    std::string padded = text.toStdString();
    padded.append(8, '\0');
    TiXmlDocument document;
    document.Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (document.Error()) {
        // Better a question too many than a password sent unwarned.
        for (const char* name : kPasswordElements) {
            if (text.contains(QByteArray("<") + name + '>'))
                return true;
        }
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    const TiXmlElement* options = root ? root->FirstChildElement("options") : nullptr;
    for (const TiXmlElement* proxy = options ? options->FirstChildElement("proxy_info") : nullptr; proxy;
         proxy = proxy->NextSiblingElement("proxy_info")) {
        for (const char* name : kPasswordElements) {
            for (const TiXmlElement* element = proxy->FirstChildElement(name); element;
                 element = element->NextSiblingElement(name)) {
                const char* value = element->GetText();
                if (value && *value)
                    return true;
            }
        }
    }
    return false;
}

bool IsThisMachine(const RpcEndpoint& endpoint)
{
    if (endpoint.IsLoopback() || endpoint.host.compare(QHostInfo::localHostName(), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(endpoint.host);
    return !address.isNull() && QNetworkInterface::allAddresses().contains(address);
}

CCleartextWarning::CCleartextWarning(IDialogs& dialogs, QSettings& settings)
    : m_dialogs(dialogs), m_settings(settings)
{
}

bool CCleartextWarning::Warned() const
{
    return m_settings.value(kSettingsKey, false).toBool();
}

bool CCleartextWarning::Confirm(QWidget* owner, const QList<RpcEndpoint>& hosts, const QByteArray& text)
{
    QStringList others;
    for (const RpcEndpoint& host : hosts) {
        if (!IsThisMachine(host))
            others << host.ToString();
    }
    if (others.isEmpty() || Warned() || !HoldsProxyPassword(text))
        return true;
    const QString question =
        QStringLiteral("This file holds a proxy password. GUI RPC is not encrypted: the file, the password with "
                       "it, travels in clear text to %1, readable by anyone who can watch the network on the way.\n\n"
                       "Send it anyway? (This is asked only once.)")
            .arg(others.join(QStringLiteral(", ")));
    if (!m_dialogs.AskYesNo(owner, question, kCaption))
        return false;
    m_settings.setValue(kSettingsKey, true);
    return true;
}

} // namespace kestrova
