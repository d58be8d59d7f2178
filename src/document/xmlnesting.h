#pragma once

#include <cstddef>

namespace kestrova {

// TinyXML parses an element's children by calling itself: a text that
// nests elements deeply enough exhausts the stack, and long before that
// makes the parse and everything that walks the tree slow. This finds such
// nesting without building a tree, by following the text the way TinyXML's
// parser reads it.

// Where TinyXML, parsing `text` (read as UTF-8 from the start with `utf8`,
// else as the text declares), would begin an element nested more than
// `limit` deep, the root element being at depth 1: the offset of its '<'.
// npos when it never would, also when TinyXML stops at an error before.
// The text ends at its first NUL, and at least four more NULs follow it:
// TinyXML steps over a whole UTF-8 sequence at a lead byte, also at the
// end. One pass over the text.
std::size_t FindDeepNesting(const char* text, bool utf8, int limit);

} // namespace kestrova
