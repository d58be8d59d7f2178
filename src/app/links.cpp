#include "links.h"

namespace kestrova {

QUrl LinkTarget(Link link)
{
    switch (link) {
    case Link::EnglishDoc: return QUrl(QStringLiteral(KESTROVA_URL_DOC_EN));
    case Link::ChineseDoc: return QUrl(QStringLiteral(KESTROVA_URL_DOC_ZH));
    case Link::ProjectSite: return QUrl(QStringLiteral(KESTROVA_URL_PROJECT));
    case Link::MailAuthor: return QUrl(QStringLiteral(KESTROVA_URL_MAIL));
    }
    return {};
}

} // namespace kestrova
