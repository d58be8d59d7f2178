#include "configdocument.h"

#include "optionpage.h"
#include "textconv.h"

#include <QSaveFile>

#include <tinyxml.h>

#include <cerrno>
#include <memory>
#include <vector>

#ifdef _WIN32
#include <cwchar>
#else
#include <sys/stat.h>
#endif

namespace kestrova {

namespace {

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

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens a regular file for reading as raw bytes. Anything else (a folder,
// a device) is refused here: the parser would take the size it reports at
// face value.
FilePtr OpenForReading(const QString& path)
{
#ifdef _WIN32
    // Open by the wide name: narrowing to the ANSI code page would lose
    // characters that it lacks.
    FilePtr file(_wfopen(reinterpret_cast<const wchar_t*>(path.utf16()), L"rb"));
#else
    FilePtr file(std::fopen(WideToAnsi(path).c_str(), "rb"));
    struct stat info {};
    if (file && (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)))
        file.reset();
#endif
    return file;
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

bool LoadDocumentFrom(std::FILE* file, const QString& path, PageList pages, const MessageOwner& owner)
{
    TiXmlDocument document;
    if (!file || !document.LoadFile(file, TIXML_DEFAULT_ENCODING)) {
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
    FilePtr file = OpenForReading(path);
    return LoadDocumentFrom(file.get(), path, pages, owner);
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
