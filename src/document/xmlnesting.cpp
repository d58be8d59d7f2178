#include "xmlnesting.h"

#include <tinyxml.h>

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kestrova {

namespace {

// TinyXML's own reading of characters, names, blanks and entities, so that
// the walk steps exactly where its parser does: a UTF-8 lead byte or a
// character reference can step over a '<' or a quote.
struct CTinyXmlReading : TiXmlBase
{
    using TiXmlBase::GetChar;
    using TiXmlBase::IsAlpha;
    using TiXmlBase::IsAlphaNum;
    using TiXmlBase::IsWhiteSpace;
    using TiXmlBase::ReadText;
    using TiXmlBase::StringEqual;
};
using X = CTinyXmlReading;

// TinyXML's classes of a byte (IsWhiteSpace, IsAlpha, IsAlphaNum), taken
// from it once per walk, in the C library's locale of the moment: a byte a
// lookup instead of a call.
class CByteClasses
{
public:
    CByteClasses()
    {
        for (int c = 0; c < 256; ++c) {
            const auto byte = static_cast<unsigned char>(c);
            m_classes[c] = static_cast<unsigned char>((X::IsWhiteSpace(static_cast<char>(byte)) ? kSpace : 0)
                                                      | (X::IsAlpha(byte, TIXML_ENCODING_UNKNOWN) ? kAlpha : 0)
                                                      | (X::IsAlphaNum(byte, TIXML_ENCODING_UNKNOWN) ? kAlphaNum : 0));
        }
    }
    bool IsWhiteSpace(char c) const { return m_classes[static_cast<unsigned char>(c)] & kSpace; }
    bool IsAlpha(char c) const { return m_classes[static_cast<unsigned char>(c)] & kAlpha; }
    bool IsAlphaNum(char c) const { return m_classes[static_cast<unsigned char>(c)] & kAlphaNum; }

private:
    static constexpr unsigned char kSpace = 1;
    static constexpr unsigned char kAlpha = 2;
    static constexpr unsigned char kAlphaNum = 4;
    unsigned char m_classes[256];
};

// StringEqual minding case: whether `p` begins with `tag`.
bool Equal(const char* p, const char* tag)
{
    while (*tag && *p == *tag) {
        ++p;
        ++tag;
    }
    return !*tag;
}

enum class NodeKind { Element, Declaration, Comment, CData, Unknown };

// The names of the attributes a start tag has given so far, to find one
// given twice where TinyXML does: the first few looked through, those
// beyond in a hash set, so that a tag with very many costs in proportion to
// their number, not to its square as TinyXML's own lookup does.
class CAttributeNames
{
public:
    void Clear()
    {
        m_few.clear();
        // A fresh set: clearing one that once grew large walks all its
        // buckets, on every tag after.
        if (!m_many.empty())
            m_many = std::unordered_set<std::string_view>();
    }

    // Whether `name` is new to the tag; it is then kept.
    bool Add(std::string_view name)
    {
        if (std::find(m_few.begin(), m_few.end(), name) != m_few.end())
            return false;
        if (m_few.size() < kFew) {
            m_few.push_back(name);
            return true;
        }
        return m_many.insert(name).second;
    }

    std::size_t Count() const { return m_few.size() + m_many.size(); }

private:
    static constexpr std::size_t kFew = 16;
    std::vector<std::string_view> m_few;
    std::unordered_set<std::string_view> m_many;
};

// The parse of TiXmlDocument::Parse and the Parse of each node kind, with
// the recursion over an element's children turned into a loop over a
// count of open elements. Every step returns where the parser goes on, or
// null where it stops: at an error, at the end of the text, or at the
// first element beyond a limit.
class CExcessWalk
{
public:
    CExcessWalk(const char* text, bool utf8, int depthLimit, int attributeLimit)
        : m_text(text), m_encoding(utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_UNKNOWN), m_depthLimit(depthLimit),
          m_attributeLimit(attributeLimit)
    {
    }

    XmlExcess Run()
    {
        const char* p = m_text;
        if (!*p)
            return m_found;
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        if (m_encoding == TIXML_ENCODING_UNKNOWN && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF)
            m_encoding = TIXML_ENCODING_UTF8;
        p = SkipWhiteSpace(p);
        while (p && *p == '<') {
            const NodeKind kind = Identify(p);
            if (kind == NodeKind::Element) {
                p = Element(p);
            } else if (kind == NodeKind::Declaration) {
                std::string encoding;
                p = Declaration(p, encoding);
                if (m_encoding == TIXML_ENCODING_UNKNOWN)
                    m_encoding = EncodingDeclared(encoding.c_str());
            } else {
                p = OtherNode(p, kind);
            }
            p = SkipWhiteSpace(p);
        }
        return m_found;
    }

private:
    // TiXmlBase::SkipWhiteSpace, here for speed: in UTF-8 the byte-order
    // mark and the two other sequences TinyXML takes for it count as blanks.
    const char* SkipWhiteSpace(const char* p) const
    {
        if (!p || !*p)
            return nullptr;
        for (;;) {
            const auto* u = reinterpret_cast<const unsigned char*>(p);
            if (m_encoding == TIXML_ENCODING_UTF8 && u[0] == 0xEF
                && ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF)))) {
                p += 3;
            } else if (*p && m_bytes.IsWhiteSpace(*p)) {
                ++p;
            } else {
                return p;
            }
        }
    }

    // What begins at `p`, a '<' (TiXmlNode::Identify).
    NodeKind Identify(const char* p) const
    {
        if (p[1] == '?' && X::StringEqual(p, "<?xml", true, m_encoding))
            return NodeKind::Declaration;
        if (Equal(p, "<!--"))
            return NodeKind::Comment;
        if (Equal(p, "<![CDATA["))
            return NodeKind::CData;
        if (Equal(p, "<!"))
            return NodeKind::Unknown;
        if (m_bytes.IsAlpha(p[1]) || p[1] == '_')
            return NodeKind::Element;
        return NodeKind::Unknown;
    }

    // An element and all it holds, from the '<' of its start tag to behind
    // its end tag (TiXmlElement::Parse and ReadValue).
    const char* Element(const char* p)
    {
        const std::size_t outer = m_open.size();
        for (;;) {
            // `p` is at the start tag of an element within the open ones.
            if (int(m_open.size()) >= m_depthLimit) {
                m_found = {XmlExcess::Kind::Nesting, std::size_t(p - m_text)};
                return nullptr;
            }
            bool opened = false;
            p = StartTag(p, opened);
            if (!p)
                return nullptr;
            if (!opened && m_open.size() == outer)
                return p;
            // The content of the innermost open element, up to the next
            // element's start tag.
            for (;;) {
                p = SkipWhiteSpace(p);
                if (!p || !*p)
                    return nullptr;
                if (*p != '<') {
                    p = SkipText(p, "<");
                    if (!p || !*p)
                        return nullptr;
                    --p;
                }
                if (Equal(p, "</")) {
                    p = EndTag(p);
                    if (!p)
                        return nullptr;
                    if (m_open.size() == outer)
                        return p;
                    continue;
                }
                const NodeKind kind = Identify(p);
                if (kind == NodeKind::Element)
                    break;
                if (kind == NodeKind::Declaration) {
                    std::string encoding;
                    p = Declaration(p, encoding);
                } else {
                    p = OtherNode(p, kind);
                }
            }
        }
    }

    // From the '<' of a start tag to behind it; `opened` when it is not an
    // empty-element tag, and its name is then the innermost open one.
    const char* StartTag(const char* p, bool& opened)
    {
        const char* const tag = p;
        p = SkipWhiteSpace(p + 1);
        std::string_view name;
        p = p ? ReadName(p, name) : nullptr;
        if (!p || !*p)
            return nullptr;
        m_attributes.Clear();
        for (;;) {
            p = SkipWhiteSpace(p);
            if (!p || !*p)
                return nullptr;
            if (*p == '/')
                return p[1] == '>' ? p + 2 : nullptr;
            if (*p == '>') {
                opened = true;
                m_open.push_back(name);
                return p + 1;
            }
            // TinyXML keeps an attribute that reads whole and is not the
            // tag's already.
            std::string_view attribute;
            p = Attribute(p, attribute, nullptr);
            if (!p || !*p || !m_attributes.Add(attribute))
                return nullptr;
            if (static_cast<long long>(m_attributes.Count()) > m_attributeLimit) {
                m_found = {XmlExcess::Kind::Attributes, std::size_t(tag - m_text)};
                return nullptr;
            }
        }
    }

    // From the "</" of the innermost open element's end tag to behind it.
    const char* EndTag(const char* p)
    {
        const std::string_view name = m_open.back();
        m_open.pop_back();
        p += 2;
        for (const char c : name) {
            if (*p++ != c)
                return nullptr;
        }
        p = SkipWhiteSpace(p);
        return p && *p == '>' ? p + 1 : nullptr;
    }

    // TiXmlBase::ReadName: a name starts with a letter or '_', then letters,
    // digits, '_', '-', '.' and ':'; any byte above 127 counts as a letter.
    const char* ReadName(const char* p, std::string_view& name) const
    {
        if (!*p || !(m_bytes.IsAlpha(*p) || *p == '_'))
            return nullptr;
        const char* start = p;
        while (*p && (m_bytes.IsAlphaNum(*p) || *p == '_' || *p == '-' ||
                      *p == '.' || *p == ':'))
            ++p;
        name = std::string_view(start, std::size_t(p - start));
        return p;
    }

    // TiXmlBase::ReadText keeping the white space, up to behind `end`,
    // without keeping the text; null where it stops.
    const char* SkipText(const char* p, const char* end) const
    {
        char character[4] = {};
        int length = 0;
        const bool utf8 = m_encoding == TIXML_ENCODING_UTF8;
        while (p && *p && !Equal(p, end)) {
            // GetChar steps over one byte but at an entity and, in UTF-8,
            // at a lead byte (0xC2 and above): the bytes between go at once.
            for (unsigned char c = static_cast<unsigned char>(*p);
                 c && c != static_cast<unsigned char>(*end) && c != '&' && !(utf8 && c >= 0xC2);
                 c = static_cast<unsigned char>(*++p)) {
            }
            if (*p && !Equal(p, end))
                p = X::GetChar(p, character, &length, m_encoding);
        }
        if (p && *p)
            p += std::char_traits<char>::length(end);
        return p && *p ? p : nullptr;
    }

    // TiXmlAttribute::Parse: `name="value"`, `name='value'` or `name=value`.
    // With `value`, the value as TinyXML reads it.
    const char* Attribute(const char* p, std::string_view& name, std::string* value) const
    {
        p = SkipWhiteSpace(p);
        if (!p || !*p)
            return nullptr;
        p = ReadName(p, name);
        if (!p || !*p)
            return nullptr;
        p = SkipWhiteSpace(p);
        if (!p || *p != '=')
            return nullptr;
        p = SkipWhiteSpace(p + 1);
        if (!p || !*p)
            return nullptr;
        if (*p == '\'' || *p == '"') {
            const char end[] = {*p, '\0'};
            return value ? X::ReadText(p + 1, value, false, end, false, m_encoding) : SkipText(p + 1, end);
        }
        const char* start = p;
        while (*p && !m_bytes.IsWhiteSpace(*p) && *p != '/' && *p != '>') {
            if (*p == '\'' || *p == '"')
                return nullptr;
            ++p;
        }
        if (value)
            value->assign(start, std::size_t(p - start));
        return p;
    }

    // TiXmlDeclaration::Parse; `encoding` is the value it declares.
    const char* Declaration(const char* p, std::string& encoding) const
    {
        p += 5;
        while (p && *p) {
            if (*p == '>')
                return p + 1;
            p = SkipWhiteSpace(p);
            if (!p || !*p)
                return nullptr;
            std::string_view name;
            if (X::StringEqual(p, "version", true, m_encoding) || X::StringEqual(p, "standalone", true, m_encoding)) {
                p = Attribute(p, name, nullptr);
            } else if (X::StringEqual(p, "encoding", true, m_encoding)) {
                encoding.clear();
                p = Attribute(p, name, &encoding);
            } else {
                while (*p && *p != '>' && !m_bytes.IsWhiteSpace(*p))
                    ++p;
            }
        }
        return nullptr;
    }

    // Comments, CDATA sections and what TinyXML keeps as unknown: "<!...>",
    // "<?...>" and any other '<' that begins no element.
    const char* OtherNode(const char* p, NodeKind kind) const
    {
        switch (kind) {
        case NodeKind::Comment:
            for (p += 4; *p; ++p) {
                if (Equal(p, "-->"))
                    return p + 3;
            }
            return p;
        case NodeKind::CData:
            for (p += 9; *p && !Equal(p, "]]>");)
                ++p;
            return SkipText(p, "]]>");
        default:
            for (++p; *p && *p != '>';)
                ++p;
            return *p ? p + 1 : p;
        }
    }

    // TiXmlDocument::Parse: how the text is read after a declaration.
    static TiXmlEncoding EncodingDeclared(const char* encoding)
    {
        if (!*encoding || X::StringEqual(encoding, "UTF-8", true, TIXML_ENCODING_UNKNOWN)
            || X::StringEqual(encoding, "UTF8", true, TIXML_ENCODING_UNKNOWN))
            return TIXML_ENCODING_UTF8;
        return TIXML_ENCODING_LEGACY;
    }

    const CByteClasses m_bytes;
    const char* m_text;
    TiXmlEncoding m_encoding;
    int m_depthLimit;
    int m_attributeLimit;
    // The names of the open elements, outermost first, in the text.
    std::vector<std::string_view> m_open;
    CAttributeNames m_attributes;   // those of the start tag read
    XmlExcess m_found;
};

} // namespace

XmlExcess FindExcess(const char* text, bool utf8, int depthLimit, int attributeLimit)
{
    return CExcessWalk(text, utf8, depthLimit, attributeLimit).Run();
}

std::size_t FindDeepNesting(const char* text, bool utf8, int limit)
{
    return FindExcess(text, utf8, limit, std::numeric_limits<int>::max()).offset;
}

} // namespace kestrova
