#pragma once

#include "memorycontrols.h"
#include "sectionio.h"

#include "document/optionpage.h"

#include <QString>
#include <QStringList>

#include <tinyxml.h>

#include <stdexcept>

namespace kestrova::test {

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
        case ControlKind::Table: {
            QStringList rows;
            for (const QStringList& row : controls.TableRows(c.id))
                rows << row.join('|');
            out << id + " {" + rows.join(QStringLiteral("; ")) + "}";
            break;
        }
        case ControlKind::Label: break;
        }
    }
    return out;
}

// What the pages of `set` show for every element they edit, one
// "NAME=VALUE" each, NAME as kestrova-cli names it ("options.ncpus",
// "options.proxy_info.use_http_proxy"): a check box 1 or 0, a field its
// text, a list its selected item, a table its rows ("; ") of cells ("|").
template <typename PageSet>
QStringList ShownValues(PageSet& set)
{
    QStringList out;
    for (COptionPage* page : set.list) {
        const MemoryControls& controls = set.ControlsOf(*page);
        for (const PageElement& element : page->Elements()) {
            QString name = QString(page->SectionName()) + ".";
            if (element.wrapper)
                name += QString(element.wrapper) + ".";
            name += QString::fromStdString(element.name) + "=";
            switch (element.kind) {
            case ControlKind::CheckBox: out << name + (controls.IsChecked(element.id) ? "1" : "0"); break;
            case ControlKind::Edit: out << name + controls.Text(element.id); break;
            case ControlKind::ComboBox:
                out << name + controls.ComboItemText(element.id, controls.ComboSelection(element.id));
                break;
            case ControlKind::Table: {
                QStringList rows;
                for (const QStringList& row : controls.TableRows(element.id))
                    rows << row.join('|');
                out << name + rows.join(QStringLiteral("; "));
                break;
            }
            case ControlKind::Label: break;
            }
        }
    }
    return out;
}

// One line per control of a template: "kind id text x,y wxh style".
inline QStringList Describe(const PageTemplate& pageTemplate)
{
    QStringList out;
    for (const ControlSpec& c : pageTemplate.controls) {
        static const char* const kinds[] = {"check", "edit", "combo", "label", "table"};
        static const char* const styles[] = {"", " digits", " masked", " decimal"};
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

// The field tables of the page tests: arrays of rows with a name and the
// id of the edit field that shows it.
template <typename Row, std::size_t N>
int FieldId(const Row (&table)[N], const QString& name)
{
    for (const Row& row : table) {
        if (name == row.name)
            return row.id;
    }
    throw std::logic_error("no field " + name.toStdString());
}

// "name=text" per non-empty field, in table order.
template <typename Row, std::size_t N>
QStringList FieldTexts(const IPageControls& controls, const Row (&table)[N])
{
    QStringList out;
    for (const Row& row : table) {
        if (!controls.Text(row.id).isEmpty())
            out << QString(row.name) + "=" + controls.Text(row.id);
    }
    return out;
}

// Sets the fields named by "name=text" pairs.
template <typename Row, std::size_t N>
void FillFields(IPageControls& controls, const Row (&table)[N], const QStringList& fields)
{
    for (const QString& field : fields) {
        const qsizetype eq = field.indexOf('=');
        controls.SetText(FieldId(table, field.left(eq)), field.mid(eq + 1));
    }
}

// The texts of the message boxes, each preceded by a complaint when its
// caption or kind is not the page's error box.
inline QStringList ErrorTexts(const QList<Message>& messages, const QString& caption)
{
    QStringList out;
    for (const Message& m : messages) {
        if (m.caption != caption || m.kind != MessageKind::Error)
            out << "wrong caption or kind: " + m.caption;
        out << m.text;
    }
    return out;
}

} // namespace kestrova::test
