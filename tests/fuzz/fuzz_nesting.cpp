// Any bytes: the walk that refuses deep nesting and elements with too many
// attributes before TinyXML reads a text sees exactly the depth TinyXML's
// parse of it reaches and the most attributes it gives one element, and
// meets the first element beyond either where TinyXML does; read as the
// text declares or as UTF-8 (the first byte chooses).
#include "document/xmlnesting.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using Kind = kestrova::XmlExcess::Kind;

// What TinyXML's parse gave: how deep its elements nest, the most
// attributes one has, and which of the two the first element to reach
// either reaches (nesting when it reaches both).
struct TreeReach
{
    int depth = 0;
    int attributes = 0;
    Kind first = Kind::None;
};

TreeReach Reach(const TiXmlNode& top)
{
    TreeReach reach;
    // Depth and attributes of each element, in the order of the text.
    std::vector<std::pair<int, int>> elements;
    std::vector<std::pair<const TiXmlNode*, int>> todo{{&top, 0}};
    while (!todo.empty()) {
        const auto [node, depth] = todo.back();
        todo.pop_back();
        if (const TiXmlElement* element = node->ToElement()) {
            int count = 0;
            for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
                ++count;
            elements.push_back({depth, count});
            reach.depth = std::max(reach.depth, depth);
            reach.attributes = std::max(reach.attributes, count);
        }
        for (const TiXmlNode* child = node->LastChild(); child; child = child->PreviousSibling()) {
            if (child->ToElement())
                todo.push_back({child, depth + 1});
        }
    }
    for (const auto& [depth, count] : elements) {
        if (depth == reach.depth || count == reach.attributes) {
            reach.first = depth == reach.depth ? Kind::Nesting : Kind::Attributes;
            break;
        }
    }
    return reach;
}

[[noreturn]] void Differ(const TreeReach& reach, const char* what)
{
    std::fprintf(stderr, "==DIFFER: TinyXML reaches depth %d and %d attributes in one element; the walk %s\n",
                 reach.depth, reach.attributes, what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool utf8 = data[0] & 1;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    text.append(8, '\0');

    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, utf8 ? TIXML_ENCODING_UTF8 : TIXML_DEFAULT_ENCODING);
    const TreeReach reach = Reach(document);
    const char* p = text.c_str();
    if (kestrova::FindDeepNesting(p, utf8, reach.depth) != std::string::npos)
        Differ(reach, "sees a deeper element");
    if (reach.depth > 0 && kestrova::FindDeepNesting(p, utf8, reach.depth - 1) == std::string::npos)
        Differ(reach, "sees less depth");
    if (kestrova::FindExcess(p, utf8, reach.depth, reach.attributes).kind != Kind::None)
        Differ(reach, "sees more attributes");
    if (reach.attributes > 0
        && kestrova::FindExcess(p, utf8, reach.depth, reach.attributes - 1).kind != Kind::Attributes)
        Differ(reach, "sees fewer attributes");
    if (reach.depth > 0 && reach.attributes > 0
        && kestrova::FindExcess(p, utf8, reach.depth - 1, reach.attributes - 1).kind != reach.first)
        Differ(reach, "meets the other first");
    return 0;
}
