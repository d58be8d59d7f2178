#include "memorycontrols.h"

#include <stdexcept>
#include <string>

namespace kestrova::test {

MemoryControls::MemoryControls(const PageTemplate& pageTemplate)
    : m_template(pageTemplate)
{
    for (const ControlSpec& spec : m_template.controls) {
        switch (spec.kind) {
        case ControlKind::CheckBox: m_checks.insert(spec.id, false); break;
        case ControlKind::Edit: m_texts.insert(spec.id, QString()); break;
        case ControlKind::ComboBox: m_combos.insert(spec.id, {}); break;
        case ControlKind::Label: break;
        }
    }
}

const ControlSpec& MemoryControls::Spec(int id, ControlKind kind) const
{
    for (const ControlSpec& spec : m_template.controls) {
        if (spec.id == id && spec.kind == kind && id >= 0)
            return spec;
    }
    throw std::logic_error("page " + std::to_string(m_template.templateId) + " has no control " + std::to_string(id)
                           + " of the kind used");
}

bool MemoryControls::IsChecked(int id) const
{
    Spec(id, ControlKind::CheckBox);
    return m_checks.value(id);
}

void MemoryControls::SetChecked(int id, bool checked)
{
    Spec(id, ControlKind::CheckBox);
    m_checks[id] = checked;
}

QString MemoryControls::Text(int id) const
{
    Spec(id, ControlKind::Edit);
    return m_texts.value(id);
}

void MemoryControls::SetText(int id, const QString& text)
{
    Spec(id, ControlKind::Edit);
    m_texts[id] = text;
}

void MemoryControls::ComboAppend(int id, const QString& item)
{
    Spec(id, ControlKind::ComboBox);
    m_combos[id].items.append(item);
}

void MemoryControls::ComboSetSelection(int id, int index)
{
    Spec(id, ControlKind::ComboBox);
    Combo& combo = m_combos[id];
    combo.selection = index >= 0 && index < combo.items.size() ? index : -1;
}

int MemoryControls::ComboSelection(int id) const
{
    Spec(id, ControlKind::ComboBox);
    return m_combos.value(id).selection;
}

int MemoryControls::ComboCount(int id) const
{
    Spec(id, ControlKind::ComboBox);
    return int(m_combos.value(id).items.size());
}

QString MemoryControls::ComboItemText(int id, int index) const
{
    Spec(id, ControlKind::ComboBox);
    return m_combos.value(id).items.value(index);
}

int MemoryControls::ComboSelectPrefix(int id, const QString& prefix)
{
    Spec(id, ControlKind::ComboBox);
    Combo& combo = m_combos[id];
    for (int i = 0; i < combo.items.size(); ++i) {
        if (combo.items.at(i).startsWith(prefix, Qt::CaseInsensitive)) {
            combo.selection = i;
            return i;
        }
    }
    return -1;
}

void MemoryControls::MessageBox(const QString& text, const QString& caption, MessageKind kind)
{
    messages.append({text, caption, kind});
}

} // namespace kestrova::test
