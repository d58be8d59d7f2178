#pragma once

#include <QUrl>

namespace kestrova {

// The online links of the Help button and its menu; their targets are
// settings of the build.
enum class Link { EnglishDoc, ChineseDoc, ProjectSite, MailAuthor };

QUrl LinkTarget(Link link);

} // namespace kestrova
