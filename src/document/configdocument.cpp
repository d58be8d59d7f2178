#include "configdocument.h"

#include "optionpage.h"
#include "textconv.h"
#include "xmltext.h"

#include <QFile>
#include <QFileInfo>

#include <tinyxml.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrova {

namespace {

// The first element called `name` among the children after `before`
// (all children when `before` is null).
TiXmlElement* FirstElementAfter(TiXmlElement& parent, TiXmlNode* before, const char* name)
{
    for (TiXmlNode* node = before ? before->NextSibling() : parent.FirstChild(); node; node = node->NextSibling()) {
        TiXmlElement* element = node->ToElement();
        if (element && element->ValueStr() == name)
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

} // namespace

bool ParseDocument(const std::optional<QByteArray>& content, const QString& path, PageList pages,
                   CKeptContent& kept, const MessageOwner& owner)
{
    auto document = std::make_unique<TiXmlDocument>();
    std::string refusal;
    const bool parsed = content && !content->isEmpty()
                     && ParseText(*document, std::string_view(content->constData(), std::size_t(content->size())),
                                  false, refusal);
    if (!parsed) {
        const QString why = refusal.empty() ? QString() : QStringLiteral(": ") + QString::fromStdString(refusal);
        owner(QStringLiteral("Failed to load ") + path + why + QStringLiteral("!"), kLoadCaption, MessageKind::Error);
        return false;
    }
    const TiXmlElement* root = FirstTopLevelElement(*document);
    if (!root) {
        owner(QStringLiteral("Syntax error in cc_config.xml!"), kLoadCaption, MessageKind::Error);
        return false;
    }
    for (COptionPage* page : pages) {
        if (const TiXmlElement* section = FindSection(*root, page->SectionName()))
            page->LoadSection(*section);
    }
    kept = CKeptContent(std::move(document), pages);
    owner(path + QStringLiteral(" has been loaded successfully."), kLoadCaption, MessageKind::Information);
    return true;
}

bool LoadDocument(const QString& path, PageList pages, CKeptContent& kept, const MessageOwner& owner)
{
    return ParseDocument(ReadFile(path), path, pages, kept, owner);
}

std::string RenderDocument(PageList pages, const CKeptContent& kept)
{
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    kept.AddBeforeRoot(document);
    auto* root = new TiXmlElement("cc_config");
    document.LinkEndChild(root);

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
        TiXmlNode* before = section->LastChild();
        page->SaveSection(*section);
        if (const char* name = page->Container()) {
            // The page's container, or one at the end of its run for the
            // settings kept in it.
            const CKeptContent::Place place{page->SectionName(), name};
            TiXmlElement* container = FirstElementAfter(*section, before, name);
            if (!container && kept.Holds(place))
                container = section->LinkEndChild(new TiXmlElement(name))->ToElement();
            if (container)
                kept.AddTo(*container, place);
        }
    }
    // Then what no page edits, each section's after the pages' elements,
    // the root's after the sections.
    for (TiXmlElement* section : sections)
        kept.AddTo(*section, {section->Value()});
    kept.AddTo(*root, {});
    kept.AddAfterRoot(document);

    return PrintText(document);
}

std::vector<ReadingChange> ChangesOnSave(std::string_view original, PageList pages, const CKeptContent& kept)
{
    return CompareReadings(original, RenderDocument(pages, kept));
}

SaveResult SaveDocument(const QString& path, PageList pages, const CKeptContent& kept)
{
    return WriteFileSafely(path, RenderDocument(pages, kept));
}

} // namespace kestrova
