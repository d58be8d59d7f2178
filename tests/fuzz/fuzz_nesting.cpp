// Any bytes: the walk that refuses deep nesting before TinyXML reads a
// text sees exactly the depth TinyXML's parse of it reaches, read as the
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

int TreeDepth(const TiXmlNode& top)
{
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> todo{{&top, 0}};
    while (!todo.empty()) {
        const auto [node, depth] = todo.back();
        todo.pop_back();
        deepest = std::max(deepest, depth);
        for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
            if (child->ToElement())
                todo.push_back({child, depth + 1});
        }
    }
    return deepest;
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
    const int reached = TreeDepth(document);
    const bool over = kestrova::FindDeepNesting(text.c_str(), utf8, reached) != std::string::npos;
    const bool under = reached > 0 && kestrova::FindDeepNesting(text.c_str(), utf8, reached - 1) == std::string::npos;
    if (over || under) {
        std::fprintf(stderr, "==DIFFER: TinyXML reaches depth %d; the walk sees %s\n", reached,
                     over ? "a deeper element" : "less");
        std::abort();
    }
    return 0;
}
