#pragma once

#include "document/optionpage.h"

#include <QString>
#include <QStringList>

#include <tinyxml.h>

#include <stdexcept>

namespace kestrova::test {

// Parses `xml` (one element, the section) and hands it to the page.
inline void LoadXml(COptionPage& page, const QByteArray& xml)
{
    TiXmlDocument document;
    document.Parse(xml.constData(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error() || !document.RootElement())
        throw std::invalid_argument("bad test fixture: " + xml.toStdString());
    page.LoadSection(*document.RootElement());
}

// What SaveSection appends to a fresh section, one "name=text" per
// element, in order; the children of a nested element as
// "outer/name=text" (the Proxy page's proxy_info).
inline void Flatten(const TiXmlElement& parent, const QString& prefix, QStringList& out)
{
    for (const TiXmlElement* e = parent.FirstChildElement(); e; e = e->NextSiblingElement()) {
        const QString name = prefix + QString::fromStdString(e->ValueStr());
        if (e->FirstChildElement()) {
            Flatten(*e, name + "/", out);
        } else {
            const char* text = ElementText(*e);
            out << name + "=" + QString::fromUtf8(text ? text : "");
        }
    }
}
inline QStringList Saved(COptionPage& page)
{
    TiXmlElement section(page.SectionName());
    page.SaveSection(section);
    QStringList out;
    Flatten(section, QString(), out);
    return out;
}

} // namespace kestrova::test
