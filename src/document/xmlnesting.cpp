#include "xmlnesting.h"

#include <tinyxml.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace kestrova {

namespace {

// TinyXML's own reading of names, blanks, quoted values, texts and
// entities, so that the walk steps exactly where its parser does: a UTF-8
// lead byte or a character reference can step over a '<' or a quote.
struct CTinyXmlReading : TiXmlBase
{
    using TiXmlBase::IsAlpha;
    using TiXmlBase::IsWhiteSpace;
    using TiXmlBase::ReadName;
    using TiXmlBase::ReadText;
    using TiXmlBase::SkipWhiteSpace;
    using TiXmlBase::StringEqual;
};
using X = CTinyXmlReading;

enum class NodeKind { Element, Declaration, Comment, CData, Unknown };

// The parse of TiXmlDocument::Parse and the Parse of each node kind, with
// the recursion over an element's children turned into a loop over a
// count of open elements. Every step returns where the parser goes on, or
// null where it stops: at an error or at the end of the text.
class CNestingWalk
{
public:
    CNestingWalk(const char* text, bool utf8, int limit)
        : m_text(text), m_encoding(utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_UNKNOWN), m_limit(limit)
    {
    }

    const char* Run()
    {
        const char* p = m_text;
        if (!*p)
            return nullptr;
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        if (m_encoding == TIXML_ENCODING_UNKNOWN && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF)
            m_encoding = TIXML_ENCODING_UTF8;
        p = X::SkipWhiteSpace(p, m_encoding);
        while (p && *p && *p == '<') {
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
            p = X::SkipWhiteSpace(p, m_encoding);
        }
        return m_tooDeep;
    }

private:
    // What begins at `p`, a '<' (TiXmlNode::Identify).
    NodeKind Identify(const char* p) const
    {
        if (X::StringEqual(p, "<?xml", true, m_encoding))
            return NodeKind::Declaration;
        if (X::StringEqual(p, "<!--", false, m_encoding))
            return NodeKind::Comment;
        if (X::StringEqual(p, "<![CDATA[", false, m_encoding))
            return NodeKind::CData;
        if (X::StringEqual(p, "<!", false, m_encoding))
            return NodeKind::Unknown;
        if (X::IsAlpha(static_cast<unsigned char>(p[1]), m_encoding) || p[1] == '_')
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
            if (int(m_open.size()) >= m_limit) {
                m_tooDeep = p;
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
                p = X::SkipWhiteSpace(p, m_encoding);
                if (!p || !*p)
                    return nullptr;
                if (*p != '<') {
                    std::string text;
                    p = X::ReadText(p, &text, true, "<", false, m_encoding);
                    if (!p || !*p)
                        return nullptr;
                    --p;
                }
                if (X::StringEqual(p, "</", false, m_encoding)) {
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
        p = X::SkipWhiteSpace(p + 1, m_encoding);
        std::string name;
        p = p ? X::ReadName(p, &name, m_encoding) : nullptr;
        if (!p || !*p)
            return nullptr;
        std::unordered_set<std::string> attributes;
        for (;;) {
            p = X::SkipWhiteSpace(p, m_encoding);
            if (!p || !*p)
                return nullptr;
            if (*p == '/')
                return p[1] == '>' ? p + 2 : nullptr;
            if (*p == '>') {
                opened = true;
                m_open.push_back(std::move(name));
                return p + 1;
            }
            std::string attribute;
            std::string value;
            p = Attribute(p, attribute, value);
            if (!p || !*p || !attributes.insert(std::move(attribute)).second)
                return nullptr;
        }
    }

    // From the "</" of the innermost open element's end tag to behind it.
    const char* EndTag(const char* p)
    {
        const std::string tag = "</" + m_open.back();
        m_open.pop_back();
        if (!X::StringEqual(p, tag.c_str(), false, m_encoding))
            return nullptr;
        p = X::SkipWhiteSpace(p + tag.size(), m_encoding);
        return p && *p == '>' ? p + 1 : nullptr;
    }

    // TiXmlAttribute::Parse: `name="value"`, `name='value'` or `name=value`.
    const char* Attribute(const char* p, std::string& name, std::string& value) const
    {
        p = X::SkipWhiteSpace(p, m_encoding);
        if (!p || !*p)
            return nullptr;
        p = X::ReadName(p, &name, m_encoding);
        if (!p || !*p)
            return nullptr;
        p = X::SkipWhiteSpace(p, m_encoding);
        if (!p || *p != '=')
            return nullptr;
        p = X::SkipWhiteSpace(p + 1, m_encoding);
        if (!p || !*p)
            return nullptr;
        if (*p == '\'')
            return X::ReadText(p + 1, &value, false, "'", false, m_encoding);
        if (*p == '"')
            return X::ReadText(p + 1, &value, false, "\"", false, m_encoding);
        while (*p && !X::IsWhiteSpace(*p) && *p != '/' && *p != '>') {
            if (*p == '\'' || *p == '"')
                return nullptr;
            value += *p++;
        }
        return p;
    }

    // TiXmlDeclaration::Parse; `encoding` is the value it declares.
    const char* Declaration(const char* p, std::string& encoding) const
    {
        p += 5;
        while (p && *p) {
            if (*p == '>')
                return p + 1;
            p = X::SkipWhiteSpace(p, m_encoding);
            if (!p || !*p)
                return nullptr;
            std::string name;
            std::string value;
            if (X::StringEqual(p, "version", true, m_encoding) || X::StringEqual(p, "standalone", true, m_encoding)) {
                p = Attribute(p, name, value);
            } else if (X::StringEqual(p, "encoding", true, m_encoding)) {
                p = Attribute(p, name, value);
                encoding = value;
            } else {
                while (*p && *p != '>' && !X::IsWhiteSpace(*p))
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
                if (X::StringEqual(p, "-->", false, m_encoding))
                    return p + 3;
            }
            return p;
        case NodeKind::CData: {
            for (p += 9; *p && !X::StringEqual(p, "]]>", false, m_encoding);)
                ++p;
            std::string text;
            return X::ReadText(p, &text, false, "]]>", false, m_encoding);
        }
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

    const char* m_text;
    TiXmlEncoding m_encoding;
    int m_limit;
    // The names of the open elements, outermost first.
    std::vector<std::string> m_open;
    const char* m_tooDeep = nullptr;
};

} // namespace

std::size_t FindDeepNesting(const char* text, bool utf8, int limit)
{
    const char* found = CNestingWalk(text, utf8, limit).Run();
    return found ? std::size_t(found - text) : std::string_view::npos;
}

} // namespace kestrova
