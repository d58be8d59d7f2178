#include "optionset.h"

#include <QRegularExpression>

#include <stdexcept>

namespace kestrova::cli {

namespace {

QString Refusal(const COptionSet::Option& option, const QString& value, const QString& hint)
{
    return QStringLiteral("Invalid <") + QString::fromStdString(option.element.name) + QStringLiteral("> value: ")
         + value + QStringLiteral(" (") + hint + QStringLiteral(")");
}

EditStyle StyleOf(const PageTemplate& pageTemplate, int id)
{
    for (const ControlSpec& control : pageTemplate.controls) {
        if (control.id == id)
            return control.style;
    }
    return EditStyle::Plain;
}

} // namespace

COptionSet::COptionSet(const MessageOwner& pageMessages)
    : m_pages(pageMessages)
{
    const PageList pages = m_pages.List();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const COptionPage& page = *pages[i];
        for (const PageElement& element : page.Elements()) {
            QString name = QString::fromUtf8(page.SectionName()) + u'.';
            if (element.wrapper)
                name += QString::fromUtf8(element.wrapper) + u'.';
            name += QString::fromStdString(element.name);
            if (Find(name))
                throw std::logic_error("two pages edit " + name.toStdString());
            m_options.push_back({name, i, element, StyleOf(page.Template(), element.id)});
        }
    }
}

QStringList COptionSet::Names() const
{
    QStringList out;
    for (const Option& option : m_options)
        out << option.name;
    return out;
}

const COptionSet::Option* COptionSet::Find(const QString& name) const
{
    for (const Option& option : m_options) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

QString COptionSet::Value(const MemoryControls& controls, const PageElement& element)
{
    switch (element.kind) {
    case ControlKind::CheckBox: return controls.IsChecked(element.id) ? QStringLiteral("1") : QStringLiteral("0");
    case ControlKind::Edit: return controls.Text(element.id);
    case ControlKind::ComboBox: return controls.ComboItemText(element.id, controls.ComboSelection(element.id));
    case ControlKind::Label:
    case ControlKind::Table: break;
    }
    throw std::logic_error("a label shows no option");
}

QString COptionSet::Value(const Option& option) const
{
    return Value(*m_pages.controls[option.page], option.element);
}

bool COptionSet::IsSet(const Option& option) const
{
    return Value(option) != Value(*m_defaults.controls[option.page], option.element);
}

QString COptionSet::Set(const Option& option, const QString& value)
{
    MemoryControls& controls = *m_pages.controls[option.page];
    const int id = option.element.id;
    switch (option.element.kind) {
    case ControlKind::CheckBox:
        if (value != u"0" && value != u"1")
            return Refusal(option, value, QStringLiteral("0 or 1"));
        controls.SetChecked(id, value == u"1");
        return {};
    case ControlKind::Edit: {
        // The window's field takes nothing but digits.
        static const QRegularExpression digits(QStringLiteral("\\A[0-9]*\\z"));
        if (option.style == EditStyle::DigitsOnly && !digits.match(value).hasMatch())
            return Refusal(option, value, QStringLiteral("digits only"));
        controls.SetText(id, value);
        return {};
    }
    case ControlKind::ComboBox: {
        QStringList items;
        for (int i = 0; i < controls.ComboCount(id); ++i) {
            if (controls.ComboItemText(id, i) == value) {
                controls.ComboSetSelection(id, i);
                return {};
            }
            items << controls.ComboItemText(id, i);
        }
        return Refusal(option, value, items.join(QStringLiteral(", ")));
    }
    case ControlKind::Label:
    case ControlKind::Table: break;
    }
    throw std::logic_error("a label shows no option");
}

void COptionSet::Unset(const Option& option)
{
    const QString value = Value(*m_defaults.controls[option.page], option.element);
    if (!Set(option, value).isEmpty())
        throw std::logic_error("the start state of " + option.name.toStdString() + " is refused");
}

} // namespace kestrova::cli
