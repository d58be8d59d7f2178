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

// The most attributes one element may have. A client's elements have three
// at most; TinyXML looks each attribute it reads up among those its element
// has already, so an element's attributes cost the square of their number:
// 10,000 take half a second, a million do not finish. Up to 256 the lookups
// cost less than the rest of the parse does, however many such elements a
// text has; an element with more is refused before TinyXML reads it.
constexpr int kMaxAttributes = 256;

// Parses `bytes` as TinyXML's own file loading would: the text ends at its
// first NUL, and CR LF and lone CR become LF. With `utf8`, read as UTF-8
// whatever the text declares; otherwise as the text declares. Whether it
// parsed. A text that nests elements more than kMaxNesting deep or gives an
// element more than kMaxAttributes attributes does not: `refusal` then says
// what and where, for the first such element ("nested too deeply at line
// 12", "more than 256 attributes in one element at line 3"); it is empty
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
