#pragma once

#include "pagecontrols.h"
#include "safewrite.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <string>

namespace kestrova {

class COptionPage;

// Owner of the load driver's message boxes; a callback so that the
// document layer needs no window system.
using MessageOwner = std::function<void(const QString& text, const QString& caption, MessageKind kind)>;

// The option pages in page order; each one is called with the section it
// names (COptionPage::SectionName).
using PageList = std::span<COptionPage* const>;

inline const QString kLoadCaption = QStringLiteral("Load cc_config.xml");

// Parses the file at `path` and hands each page its section. Shows exactly
// one message through `owner`: success, "Failed to load <path>!" or
// "Syntax error in cc_config.xml!". Pages are untouched on failure.
bool LoadDocument(const QString& path, PageList pages, const MessageOwner& owner);

// The same for a file's content (none when it could not be read); `path`
// is used for the messages only.
bool ParseDocument(const std::optional<QByteArray>& content, const QString& path, PageList pages,
                   const MessageOwner& owner);

// The whole file as SaveDocument writes it, built from the pages.
std::string RenderDocument(PageList pages);

// Writes RenderDocument to `path`. The previous file stays whole when the
// write fails; a symbolic link keeps pointing to its target. Shows no message.
SaveResult SaveDocument(const QString& path, PageList pages);

} // namespace kestrova
