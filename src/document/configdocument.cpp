#include "configdocument.h"

#include "optionpage.h"
#include "textconv.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <tinyxml.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrova {

namespace {

// More than the longest UTF-8 sequence the parser may step over.
constexpr std::size_t kParserPadding = 8;

const TiXmlElement* FindSection(const TiXmlElement& root, const char* name)
{
    // The first child node of that name counts, and only if it is an element.
    const TiXmlNode* node = root.FirstChild(name);
    return node ? node->ToElement() : nullptr;
}

const TiXmlElement* FirstTopLevelElement(const TiXmlDocument& document)
{
    for (const TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling()) {
        if (const TiXmlElement* element = node->ToElement())
            return element;
    }
    return nullptr;
}

// Reads a regular file whole. Anything else (a folder, a device) counts
// as unreadable. QFile opens by the wide name on Windows, so no character
// of the path is lost to the ANSI code page.
std::optional<QByteArray> ReadFile(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// What TinyXML's own file loading does before it parses: the text ends at
// its first NUL, and CR LF and lone CR become LF.
std::string NormalizeLineEnds(const QByteArray& bytes)
{
    const std::string_view all(bytes.constData(), std::size_t(bytes.size()));
    const std::string_view source = all.substr(0, all.find('\0'));
    std::string text;
    text.reserve(source.size() + kParserPadding);
    std::size_t i = 0;
    while (i < source.size()) {
        const std::size_t cr = std::min(source.find('\r', i), source.size());
        text.append(source, i, cr - i);
        i = cr;
        if (i < source.size()) {
            text += '\n';
            i += source.compare(i, 2, "\r\n") == 0 ? 2 : 1;
        }
    }
    return text;
}

// Four blanks per level and CR LF after every line, wherever it runs.
std::string Print(const TiXmlDocument& document)
{
    // GCC 12 takes the printer's short-string members for uninitialised
    // when it inlines their assignment at -O2 (a false positive).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\r\n");
    document.Accept(&printer);
    return printer.Str();
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
}

} // namespace

bool ParseDocument(const std::optional<QByteArray>& content, const QString& path, PageList pages,
                   const MessageOwner& owner)
{
    TiXmlDocument document;
    bool parsed = false;
    if (content && !content->isEmpty()) {
        // The parser steps over a whole UTF-8 sequence when it meets a lead
        // byte, also when the text ends inside that sequence, and then reads
        // on behind the terminating NUL. NULs behind the text keep it inside
        // the buffer.
        std::string text = NormalizeLineEnds(*content);
        text.append(kParserPadding, '\0');
        document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
        parsed = !document.Error();
    }
    if (!parsed) {
        owner(QStringLiteral("Failed to load ") + path + QStringLiteral("!"), kLoadCaption, MessageKind::Error);
        return false;
    }
    const TiXmlElement* root = FirstTopLevelElement(document);
    if (!root) {
        owner(QStringLiteral("Syntax error in cc_config.xml!"), kLoadCaption, MessageKind::Error);
        return false;
    }
    for (COptionPage* page : pages) {
        if (const TiXmlElement* section = FindSection(*root, page->SectionName()))
            page->LoadSection(*section);
    }
    owner(path + QStringLiteral(" has been loaded successfully."), kLoadCaption, MessageKind::Information);
    return true;
}

bool LoadDocument(const QString& path, PageList pages, const MessageOwner& owner)
{
    return ParseDocument(ReadFile(path), path, pages, owner);
}

std::string RenderDocument(PageList pages)
{
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("cc_config");

    // Sections in the order the pages first name them; each page appends
    // its run of elements to its section in page order.
    std::vector<TiXmlElement*> sections;
    for (COptionPage* page : pages) {
        TiXmlElement* section = nullptr;
        for (TiXmlElement* existing : sections) {
            if (existing->ValueStr() == page->SectionName())
                section = existing;
        }
        if (!section) {
            section = new TiXmlElement(page->SectionName());
            sections.push_back(section);
            root->LinkEndChild(section);
        }
        page->SaveSection(*section);
    }
    document.LinkEndChild(root);

    return Print(document);
}

SaveResult SaveDocument(const QString& path, PageList pages)
{
    const std::string text = RenderDocument(pages);

    // Write beside the target and rename over it, so that a failed write
    // leaves the old file whole; where the folder cannot take a new file
    // (a data folder that only lets us write the file itself), write in place.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    // Unbuffered, so that a short write (a full disk, a size limit) shows in
    // the count that write() returns: a buffered QSaveFile reports success
    // at commit even when the flush wrote only part of the text.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {false, file.errorString()};
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
        const QString error = qt_error_string(errno);
        file.cancelWriting();
        return {false, error};
    }
    if (!file.commit())
        return {false, file.errorString()};
    return {true, {}};
}

} // namespace kestrova
