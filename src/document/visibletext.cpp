#include "visibletext.h"

namespace kestrova {

namespace {

bool IsControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Whether a backslash before `next` would read as the start of an escape.
bool StartsEscape(char16_t next)
{
    return next == u'\\' || next == u't' || next == u'n' || next == u'r' || next == u'x' || next == u'u'
        || IsControl(next);
}

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The value of the `digits` hex digits at `at`; -1 when they are not all there.
int HexAt(QStringView text, qsizetype at, int digits)
{
    if (at + digits > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < digits; ++i) {
        const int digit = HexValue(text[at + i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

QString VisibleText(QStringView text, LineFeeds lineFeeds)
{
    static const char kHex[] = "0123456789abcdef";
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\\') {
            out += i + 1 < text.size() && StartsEscape(text[i + 1].unicode()) ? QStringLiteral("\\\\") : QStringLiteral("\\");
        } else if (!IsControl(c) || (c == u'\n' && lineFeeds == LineFeeds::Kept)) {
            out += QChar(c);
        } else if (c == u'\t') {
            out += QStringLiteral("\\t");
        } else if (c == u'\n') {
            out += QStringLiteral("\\n");
        } else if (c == u'\r') {
            out += QStringLiteral("\\r");
        } else {
            out += c < 0x80 ? QStringLiteral("\\x") : QStringLiteral("\\u00");
            out += QChar(kHex[(c >> 4) & 0xF]);
            out += QChar(kHex[c & 0xF]);
        }
    }
    return out;
}

QString FromVisibleText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (text[i] != u'\\') {
            out += text[i];
            continue;
        }
        int control = -1;
        qsizetype length = 2;
        switch (next.unicode()) {
        case u'\\': control = u'\\'; break;
        case u't': control = u'\t'; break;
        case u'n': control = u'\n'; break;
        case u'r': control = u'\r'; break;
        case u'x':
            control = HexAt(text, i + 2, 2);
            if (control >= 0x20 && control != 0x7F)
                control = -1;
            length = 4;
            break;
        case u'u':
            control = HexAt(text, i + 2, 4);
            if (control < 0x80 || control > 0x9F)
                control = -1;
            length = 6;
            break;
        default: break;
        }
        if (control < 0) {
            out += text[i];
            continue;
        }
        out += QChar(char16_t(control));
        i += length - 1;
    }
    return out;
}

} // namespace kestrova
