#include "xmltext.h"

#include "xmlnesting.h"

#include <tinyxml.h>

#include <algorithm>

namespace kestrova {

namespace {

// More than the longest UTF-8 sequence the parser may step over.
constexpr std::size_t kParserPadding = 8;

// Each level of elements opens at a '<' of its own, one that no '/', '!'
// or '?' follows: a text with no more of them than the limit allows needs
// no walk.
bool MayNestTooDeeply(std::string_view text)
{
    int opening = 0;
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        if (next != '/' && next != '!' && next != '?' && ++opening > kMaxNesting)
            return true;
    }
    return false;
}

// Each attribute TinyXML reads has an '=' of its own: a text with no more
// of them than one element may have attributes needs no walk for them.
bool MayHaveTooManyAttributes(std::string_view text)
{
    int equals = 0;
    for (std::size_t at = text.find('='); at != std::string_view::npos; at = text.find('=', at + 1)) {
        if (++equals > kMaxAttributes)
            return true;
    }
    return false;
}

} // namespace

std::string NormalizeLineEnds(std::string_view all)
{
    const std::string_view source = all.substr(0, all.find('\0'));
    std::string text;
    text.reserve(source.size() + kParserPadding);
    std::size_t i = 0;
    while (i < source.size()) {
        const std::size_t cr = std::min(source.find('\r', i), source.size());
        text.append(source, i, cr - i);
        i = cr;
        if (i < source.size()) {
            text += '\n';
            i += source.compare(i, 2, "\r\n") == 0 ? 2 : 1;
        }
    }
    return text;
}

bool ParseText(TiXmlDocument& document, std::string_view bytes, bool utf8, std::string& refusal)
{
    // The parser steps over a whole UTF-8 sequence when it meets a lead
    // byte, also when the text ends inside that sequence, and then reads
    // on behind the terminating NUL. NULs behind the text keep it inside
    // the buffer.
    std::string text = NormalizeLineEnds(bytes);
    text.append(kParserPadding, '\0');
    refusal.clear();
    // One walk finds both, the first TinyXML would meet.
    const XmlExcess excess = MayNestTooDeeply(text) || MayHaveTooManyAttributes(text)
                                 ? FindExcess(text.c_str(), utf8, kMaxNesting, kMaxAttributes)
                                 : XmlExcess();
    if (excess.kind != XmlExcess::Kind::None) {
        const auto line = std::count(text.begin(), text.begin() + std::ptrdiff_t(excess.offset), '\n') + 1;
        refusal = excess.kind == XmlExcess::Kind::Nesting
                    ? "nested too deeply at line " + std::to_string(line)
                    : "more than " + std::to_string(kMaxAttributes) + " attributes in one element at line "
                          + std::to_string(line);
        document.Clear();
        return false;
    }
    document.Parse(text.c_str(), nullptr, utf8 ? TIXML_ENCODING_UTF8 : TIXML_DEFAULT_ENCODING);
    return !document.Error();
}

bool ParseText(TiXmlDocument& document, std::string_view bytes, bool utf8)
{
    std::string refusal;
    return ParseText(document, bytes, utf8, refusal);
}

std::string PrintText(CXmlPrinter& printer, std::span<const TiXmlNode* const> nodes)
{
    std::string printed = printer.Print(nodes);
    // A parsed text holds LF alone (ParseText made it so), and the printer
    // writes a comment's or an unknown node's line breaks as they are: with
    // LF for every line end, each LF is a line end of the file.
    if constexpr (kLineEnd == "\n") {
        return printed;
    } else {
        std::string text;
        text.reserve(printed.size() + printed.size() / 16);
        for (const char c : printed) {
            if (c == '\n')
                text += kLineEnd;
            else
                text += c;
        }
        return text;
    }
}

std::string PrintText(const TiXmlDocument& document)
{
    CXmlPrinter printer;
    const TiXmlNode* const nodes[] = {&document};
    return PrintText(printer, nodes);
}

TiXmlElement* FirstTopLevelElement(TiXmlDocument& document)
{
    for (TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling()) {
        if (TiXmlElement* element = node->ToElement())
            return element;
    }
    return nullptr;
}

const TiXmlElement* FirstTopLevelElement(const TiXmlDocument& document)
{
    return FirstTopLevelElement(const_cast<TiXmlDocument&>(document));
}

const TiXmlElement* FindSection(const TiXmlElement& root, const char* name)
{
    return root.FirstChildElement(name);
}

} // namespace kestrova
