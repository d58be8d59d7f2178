#include "typedtext.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace kestrova {

namespace {

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Checks what reaches the line edit it watches before the line edit does.
class CTypedTextFilter : public QObject
{
public:
    CTypedTextFilter(QLineEdit& edit, EditStyle style)
        : QObject(&edit)
        , m_edit(edit)
        , m_style(style)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_edit || m_edit.isReadOnly())
            return false;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString typed = key->text();
            // Keys that insert nothing pass untouched: moving, deleting and
            // other control characters, and shortcuts with Ctrl (or Cmd),
            // which the line edit also leaves out unless they type a
            // formatting character.
            if (typed.isEmpty() || typed.at(0).category() == QChar::Other_Control)
                return false;
            const Qt::KeyboardModifiers mods = key->modifiers();
            if ((mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier))
                && typed.at(0).category() != QChar::Other_Format)
                return false;
            // A refused key does nothing; the line edit never sees it.
            return TypedTextTaken(m_style, Kept(), typed) != typed;
        }
        if (event->type() == QEvent::InputMethod) {
            auto* input = static_cast<QInputMethodEvent*>(event);
            const QString typed = input->commitString();
            if (!typed.isEmpty()) {
                const QString taken = TypedTextTaken(m_style, Kept(), typed);
                if (taken != typed)
                    input->setCommitString(taken, input->replacementStart(), input->replacementLength());
            }
        }
        return false;
    }

private:
    // The text that stays when the typed characters replace the selection.
    QString Kept() const
    {
        QString text = m_edit.text();
        if (m_edit.hasSelectedText())
            text.remove(m_edit.selectionStart(), m_edit.selectionLength());
        return text;
    }

    QLineEdit& m_edit;
    EditStyle m_style;
};

} // namespace

QString TypedTextTaken(EditStyle style, QStringView kept, QStringView typed)
{
    if (style != EditStyle::DigitsOnly && style != EditStyle::Decimal)
        return typed.toString();
    bool point = style == EditStyle::Decimal && kept.contains(u'.');
    QString taken;
    for (QChar c : typed) {
        if (IsAsciiDigit(c)) {
            taken += c;
        } else if (c == u'.' && style == EditStyle::Decimal && !point) {
            taken += c;
            point = true;
        }
    }
    return taken;
}

void FilterTypedText(QLineEdit& edit, EditStyle style)
{
    if (style == EditStyle::DigitsOnly) {
        edit.setInputMethodHints(Qt::ImhDigitsOnly);
    } else if (style == EditStyle::Decimal) {
        edit.setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    } else {
        return;
    }
    edit.installEventFilter(new CTypedTextFilter(edit, style));
}

} // namespace kestrova
