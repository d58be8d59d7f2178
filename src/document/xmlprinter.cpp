#include "xmlprinter.h"

#include <tinyxml.h>

#include <algorithm>

namespace kestrova {

namespace {

// Whether TinyXML's escaping leaves `text` as it is: no markup character
// and no control character, which it writes as references.
bool NeedsNoEscape(const std::string& text)
{
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 32 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'';
    });
}

void AppendEscaped(std::string& out, const std::string& text)
{
    if (NeedsNoEscape(text)) {
        out += text;
        return;
    }
    std::string escaped;
    TiXmlBase::EncodeString(text, &escaped);
    out += escaped;
}

} // namespace

void CXmlPrinter::Append(const TiXmlElement& element, std::vector<const TiXmlNode*> nodes,
                         std::vector<const TiXmlAttribute*> attributes)
{
    Extra& extra = m_extra[&element];
    extra.nodes.insert(extra.nodes.end(), nodes.begin(), nodes.end());
    extra.attributes.insert(extra.attributes.end(), attributes.begin(), attributes.end());
}

std::string CXmlPrinter::Print(std::span<const TiXmlNode* const> nodes)
{
    m_out.clear();
    m_depth = 0;
    m_simpleText = false;
    for (const TiXmlNode* node : nodes)
        PrintNode(*node);
    return std::move(m_out);
}

void CXmlPrinter::Indent()
{
    for (int i = 0; i < m_depth; ++i)
        m_out += "    ";
}

void CXmlPrinter::PrintNode(const TiXmlNode& node)
{
    if (const TiXmlElement* element = node.ToElement()) {
        PrintElement(*element);
    } else if (const TiXmlText* text = node.ToText()) {
        if (text->CDATA()) {
            Indent();
            m_out += "<![CDATA[";
            m_out += text->ValueStr();
            m_out += "]]>\n";
        } else if (m_simpleText) {
            AppendEscaped(m_out, text->ValueStr());
        } else {
            Indent();
            AppendEscaped(m_out, text->ValueStr());
            m_out += '\n';
        }
    } else if (const TiXmlDeclaration* declaration = node.ToDeclaration()) {
        Indent();
        declaration->Print(nullptr, 0, &m_out);
        m_out += '\n';
    } else if (node.ToComment()) {
        Indent();
        m_out += "<!--";
        m_out += node.ValueStr();
        m_out += "-->\n";
    } else if (node.ToUnknown()) {
        Indent();
        m_out += '<';
        m_out += node.ValueStr();
        m_out += ">\n";
    } else if (const TiXmlDocument* document = node.ToDocument()) {
        for (const TiXmlNode* child = document->FirstChild(); child; child = child->NextSibling())
            PrintNode(*child);
    }
}

void CXmlPrinter::PrintElement(const TiXmlElement& element)
{
    const auto extra = m_extra.find(&element);
    const Extra* more = extra == m_extra.end() ? nullptr : &extra->second;

    // The children in print order: the element's own, then the others.
    const TiXmlNode* first = element.FirstChild();
    const TiXmlNode* last = element.LastChild();
    if (more && !more->nodes.empty()) {
        if (!first)
            first = more->nodes.front();
        last = more->nodes.back();
    }

    Indent();
    m_out += '<';
    m_out += element.ValueStr();
    for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
        // One of the other attributes of this name takes its place.
        const TiXmlAttribute* shown = a;
        if (more) {
            for (const TiXmlAttribute* other : more->attributes) {
                if (other->NameTStr() == a->NameTStr())
                    shown = other;
            }
        }
        m_out += ' ';
        shown->Print(nullptr, 0, &m_out);
    }
    if (more) {
        for (const TiXmlAttribute* other : more->attributes) {
            if (!element.Attribute(other->NameTStr())) {
                m_out += ' ';
                other->Print(nullptr, 0, &m_out);
            }
        }
    }

    if (!first) {
        m_out += " />\n";
        return;
    }
    m_out += '>';
    const TiXmlText* onlyText = first == last ? first->ToText() : nullptr;
    const bool simple = onlyText && !onlyText->CDATA();
    if (simple)
        m_simpleText = true;
    else
        m_out += '\n';

    ++m_depth;
    for (const TiXmlNode* child = element.FirstChild(); child; child = child->NextSibling())
        PrintNode(*child);
    if (more) {
        for (const TiXmlNode* child : more->nodes)
            PrintNode(*child);
    }
    --m_depth;

    if (m_simpleText)
        m_simpleText = false;
    else
        Indent();
    m_out += "</";
    m_out += element.ValueStr();
    m_out += ">\n";
}

} // namespace kestrova
