#pragma once

#include <cstddef>
#include <string_view>

namespace kestrova {

// TinyXML parses an element's children by calling itself: a text that
// nests elements deeply enough exhausts the stack, and long before that
// makes the parse and everything that walks the tree slow. It also looks
// each attribute it reads up among those its element already has, one
// after the other: an element with many attributes costs the square of
// their number. This finds both without building a tree, by following the
// text the way TinyXML's parser reads it.

// What TinyXML, parsing a text, would meet first of what a walk looks for.
struct XmlExcess
{
    enum class Kind {
        None,         // nothing of it, also when TinyXML stops at an error before
        Nesting,      // an element nested deeper than the limit
        Attributes,   // an element given more attributes than the limit
    };
    Kind kind = Kind::None;
    // The offset of that element's '<'; npos with None.
    std::size_t offset = std::string_view::npos;
};

// Where TinyXML, parsing `text` (read as UTF-8 from the start with `utf8`,
// else as the text declares), would first begin an element nested more than
// `depthLimit` deep, the root element being at depth 1, or give an element
// more than `attributeLimit` attributes; the element nested too deep when it
// is both. The text ends at its first NUL, and at least four more NULs
// follow it: TinyXML steps over a whole UTF-8 sequence at a lead byte, also
// at the end. One pass over the text, whatever the limits.
XmlExcess FindExcess(const char* text, bool utf8, int depthLimit, int attributeLimit);

// The same for nesting alone: the offset of the '<' of the first element
// nested more than `limit` deep, or npos.
std::size_t FindDeepNesting(const char* text, bool utf8, int limit);

} // namespace kestrova
