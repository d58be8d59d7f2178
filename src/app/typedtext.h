#pragma once

#include "document/pagetemplate.h"

#include <QString>
#include <QStringView>

class QLineEdit;

namespace kestrova {

// The characters of `typed` that a field of `style` takes, in order, when
// `kept` is what stays of its text around them (its text without the
// selection they replace). Digits-only fields take the digits 0 to 9;
// decimal fields also take a '.' while the field holds none; the other
// styles take everything. What the field already holds is never judged,
// only what is typed.
QString TypedTextTaken(EditStyle style, QStringView kept, QStringView typed);

// Makes `edit` refuse typed characters as TypedTextTaken says: a key press
// with a refused character does nothing, and refused characters are left
// out of an input method's commit. Pasting and setting the text are not
// filtered. Does nothing for styles that take everything.
void FilterTypedText(QLineEdit& edit, EditStyle style);

} // namespace kestrova
