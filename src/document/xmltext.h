#pragma once

#include "xmlprinter.h"

#include <span>
#include <string>
#include <string_view>

class TiXmlDocument;
class TiXmlElement;
class TiXmlNode;

namespace kestrova {

// How the drivers turn a file's text into a TinyXML tree and a tree into
// a file's text, shared with what keeps a loaded file's other content.

// The deepest nesting of elements a text may have, the root element
// counting as 1. A client's file needs a handful of levels; what nests
// deeper is refused before TinyXML, which parses nested elements by
// recursion, reads it.
constexpr int kMaxNesting = 256;

// Parses `bytes` as TinyXML's own file loading would: the text ends at its
// first NUL, and CR LF and lone CR become LF. With `utf8`, read as UTF-8
// whatever the text declares; otherwise as the text declares. Whether it
// parsed. A text that nests elements more than kMaxNesting deep does not:
// `refusal` then says where ("nested too deeply at line 12"); it is empty
// when TinyXML found the text malformed.
bool ParseText(TiXmlDocument& document, std::string_view bytes, bool utf8, std::string& refusal);
bool ParseText(TiXmlDocument& document, std::string_view bytes, bool utf8 = false);
// The text as ParseText hands it to the parser, before its padding: up to
// the first NUL, with CR LF and lone CR made LF.
std::string NormalizeLineEnds(std::string_view all);

// The line end of a saved file: the platform's own, as a text-mode write
// makes it.
#ifdef _WIN32
inline constexpr std::string_view kLineEnd = "\r\n";
#else
inline constexpr std::string_view kLineEnd = "\n";
#endif

// The text of `document` as a save writes it: four blanks per level and
// kLineEnd after every line, also for the line breaks inside a comment or
// other text the document keeps as it was.
std::string PrintText(const TiXmlDocument& document);
// The same for nodes as `printer` prints them (CXmlPrinter::Print).
std::string PrintText(CXmlPrinter& printer, std::span<const TiXmlNode* const> nodes);

// The first element among the document's top-level nodes: its root.
TiXmlElement* FirstTopLevelElement(TiXmlDocument& document);
const TiXmlElement* FirstTopLevelElement(const TiXmlDocument& document);

// The section `name` of the root: its first child element of that name
// (a text or comment that reads like the name is none).
const TiXmlElement* FindSection(const TiXmlElement& root, const char* name);

} // namespace kestrova
