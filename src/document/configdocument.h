#pragma once

#include "keptcontent.h"
#include "optionpage.h"
#include "pagecontrols.h"

#include "catalogue/clientreading.h"
#include "files/configfile.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// Owner of the load driver's message boxes; a callback so that the
// document layer needs no window system.
using MessageOwner = std::function<void(const QString& text, const QString& caption, MessageKind kind)>;

inline const QString kLoadCaption = QStringLiteral("Load cc_config.xml");

// Parses the file at `path`, hands each page (in page order) the section
// it names (COptionPage::SectionName), puts a page whose section the file
// lacks back to its start state (the client's defaults), and replaces
// `kept` with what no page edits. Shows exactly one message through `owner`: success,
// "Failed to load <path>!" or "Syntax error in cc_config.xml!". Pages and
// `kept` are untouched on failure.
//
// Several sections of a name are read as the client reads them, one after
// the other, and shown as one. When `changes` is given, it gets what a
// save without edits would change in what the client reads (ChangesOnSave):
// what the pages cannot show as the client reads it.
bool LoadDocument(const QString& path, PageList pages, CKeptContent& kept, const MessageOwner& owner,
                  std::vector<ReadingChange>* changes = nullptr);

// The same for a file's content (none when it could not be read); `path`
// is used for the messages only.
bool ParseDocument(const std::optional<QByteArray>& content, const QString& path, PageList pages,
                   CKeptContent& kept, const MessageOwner& owner, std::vector<ReadingChange>* changes = nullptr);

// The whole file as SaveDocument writes it: what the pages show, and
// what `kept` holds (kept for these pages) in its places.
std::string RenderDocument(PageList pages, const CKeptContent& kept);

// What the client would read differently from the saved file than from
// `original`, the text the pages and `kept` were loaded from: the options
// a save without edits changes, each with its line in `original`.
std::vector<ReadingChange> ChangesOnSave(std::string_view original, PageList pages, const CKeptContent& kept);

// Why a configuration's text does not parse, and where: TinyXML's error
// with its line and column, placed where the fault is; empty when it
// parses or is refused for another reason the load already names.
QString ParseProblem(const QByteArray& content);

// One line on markup the load moved (CKeptContent::MovedMarkup): where it
// was, that the client stops reading there, and that a save moves it.
QString DescribeMoved(const CKeptContent::Moved& moved);

// Whether ParseDocument can load `content`: a file it cannot is kept as a
// backup before a save replaces it (SaveRequest::loadable).
bool IsLoadable(const QByteArray& content);

// Writes RenderDocument to `path` (files/configfile.h). The previous file
// stays whole when the write fails; a symbolic link keeps pointing to its
// target. Shows no message.
FileResult SaveDocument(const QString& path, PageList pages, const CKeptContent& kept);

} // namespace kestrova
