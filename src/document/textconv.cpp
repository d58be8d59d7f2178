#include "textconv.h"

#include <QFile>
#include <QStringEncoder>

#include <tinyxml.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kestrova {

namespace {
#ifdef _WIN32
QString UpToNul(QString s)
{
    const qsizetype nul = s.indexOf(QChar(u'\0'));
    if (nul >= 0)
        s.truncate(nul);
    return s;
}
#else
std::string UpToNul(QByteArray bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return bytes.toStdString();
}
#endif
} // namespace

QString Utf8ToWide(std::string_view utf8)
{
    utf8 = utf8.substr(0, utf8.find('\0'));
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string WideToUtf8(QStringView wide)
{
    QStringView text = wide;
    if (const qsizetype nul = text.indexOf(QChar(u'\0')); nul >= 0)
        text.truncate(nul);
    // Straight into the result: no intermediate byte array.
    QStringEncoder encoder(QStringEncoder::Utf8);
    std::string out(std::size_t(encoder.requiredSpace(text.size())), '\0');
    const char* end = encoder.appendToBuffer(out.data(), text);
    out.resize(std::size_t(end - out.data()));
    return out;
}

std::string WideToAnsi(const QString& wide)
{
#ifdef _WIN32
    const QString s = UpToNul(wide);
    if (s.isEmpty())
        return {};
    const auto* src = reinterpret_cast<const wchar_t*>(s.utf16());
    const int length = WideCharToMultiByte(CP_ACP, 0, src, int(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, src, int(s.size()), out.data(), length, nullptr, nullptr);
    return out;
#else
    return UpToNul(QFile::encodeName(wide));
#endif
}

void AppendTextElement(TiXmlElement& parent, const std::string& name, const std::string& text)
{
    auto* element = new TiXmlElement(name);
    element->LinkEndChild(new TiXmlText(text));
    parent.LinkEndChild(element);
}

} // namespace kestrova
