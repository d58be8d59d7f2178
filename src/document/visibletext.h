#pragma once

// Text from outside the program (a client's messages, names and values
// read from a file) as a terminal or a list shows it: without the control
// characters that would move the cursor, erase what is shown, retitle the
// window or start an escape sequence, each written as an escape instead.

#include <QString>
#include <QStringView>

namespace kestrova {

enum class LineFeeds {
    Escaped,   // a line feed is written "\n": the text stays on one line
    Kept,      // a line feed stays a line break
};

// `text` with every control character written as an escape: tab, line
// feed and carriage return as \t, \n and \r, the other C0 controls and DEL
// as \xHH (ESC: \x1b), the C1 controls as \u00HH (CSI: \u009b). A
// backslash that would read as the start of an escape, one followed by a
// backslash, t, n, r, x, u or a control character, is written \\; every
// other backslash stays as it is (C:\BOINC). So the text is the same when
// it holds no control character nor any of those pairs, and reading the
// escapes back gives the text exactly.
QString VisibleText(QStringView text, LineFeeds lineFeeds = LineFeeds::Escaped);

// The reverse of VisibleText: the escapes above become the characters they
// stand for (\xHH only for a C0 control or DEL, \u00HH only for a C1
// control); every other backslash stands for itself.
QString FromVisibleText(QStringView text);

} // namespace kestrova
