#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

class TiXmlElement;

namespace kestrova {

// Wide text is QString (UTF-16). Each result ends at the first NUL of the
// source, as a C string would.
QString Utf8ToWide(std::string_view utf8);       // invalid bytes become U+FFFD
std::string WideToUtf8(QStringView wide);
// The narrow form of a path for C-library calls: the ANSI code page on
// Windows, the file-system encoding elsewhere. The document's own files
// are opened by their wide names, since the ANSI code page cannot hold
// every character of a Windows path.
std::string WideToAnsi(const QString& wide);

// Appends <name>text</name> to `parent` as its last child, with one text
// node even when `text` is empty. Every page writes its values through it.
void AppendTextElement(TiXmlElement& parent, const std::string& name, const std::string& text);

} // namespace kestrova
