#pragma once

#include "memorycontrols.h"

#include "document/optionpage.h"

#include <QString>
#include <QStringList>

#include <tinyxml.h>

namespace kestrova::test {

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
inline QStringList SavedTree(COptionPage& page)
{
    TiXmlElement section(page.SectionName());
    page.SaveSection(section);
    QStringList out;
    Flatten(section, QString(), out);
    return out;
}

// Everything the controls of a page show, in template order: check
// states, texts, list items and selections.
inline QStringList Snapshot(const PageTemplate& pageTemplate, const MemoryControls& controls)
{
    QStringList out;
    for (const ControlSpec& c : pageTemplate.controls) {
        const QString id = QString::number(c.id);
        switch (c.kind) {
        case ControlKind::CheckBox: out << id + (controls.IsChecked(c.id) ? " on" : " off"); break;
        case ControlKind::Edit: out << id + " [" + controls.Text(c.id) + "]"; break;
        case ControlKind::ComboBox: {
            QStringList items;
            for (int i = 0; i < controls.ComboCount(c.id); ++i)
                items << controls.ComboItemText(c.id, i);
            out << id + " " + items.join('|') + " #" + QString::number(controls.ComboSelection(c.id));
            break;
        }
        case ControlKind::Label: break;
        }
    }
    return out;
}

// One line per control of a template: "kind id text x,y wxh style".
inline QStringList Describe(const PageTemplate& pageTemplate)
{
    QStringList out;
    for (const ControlSpec& c : pageTemplate.controls) {
        static const char* const kinds[] = {"check", "edit", "combo", "label"};
        static const char* const styles[] = {"", " digits", " masked"};
        out << QString("%1 %2 %3 %4,%5 %6x%7%8")
                   .arg(kinds[int(c.kind)])
                   .arg(c.id)
                   .arg(c.text ? QString("\"%1\"").arg(c.text) : QString("-"))
                   .arg(c.x)
                   .arg(c.y)
                   .arg(c.width)
                   .arg(c.height)
                   .arg(styles[int(c.style)]);
    }
    return out;
}

} // namespace kestrova::test
