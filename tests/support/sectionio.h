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

// What SaveSection appends to a fresh section, one "name=text" per element.
inline QStringList Saved(COptionPage& page)
{
    TiXmlElement section(page.SectionName());
    page.SaveSection(section);
    QStringList out;
    for (const TiXmlElement* e = section.FirstChildElement(); e; e = e->NextSiblingElement()) {
        const char* text = ElementText(*e);
        out << QString::fromStdString(e->ValueStr()) + "=" + QString::fromUtf8(text ? text : "");
    }
    return out;
}

} // namespace kestrova::test
