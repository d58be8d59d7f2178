#include "configdocument.h"

#include "optionpage.h"
#include "textconv.h"

#include "catalogue/catalogue.h"
#include "catalogue/clientxml.h"
#include "xmltext.h"

#include <QFile>
#include <QFileInfo>

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <future>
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

} // namespace

namespace {

bool OwnedBySection(PageList pages, std::string_view section, std::string_view name)
{
    return std::any_of(pages.begin(), pages.end(),
                       [&](const COptionPage* page) { return section == page->SectionName() && page->Owns(name); });
}

// What the client forgets when a further section of `section` begins:
// every log flag (each log_flags section starts from the defaults), and
// the lists an options section empties. Those elements of the sections
// read so far go.
void ForgetAtSectionStart(TiXmlElement& merged, PageList pages)
{
    const std::string& section = merged.ValueStr();
    for (TiXmlNode* node = merged.FirstChild(); node;) {
        TiXmlNode* next = node->NextSibling();
        if (const TiXmlElement* element = node->ToElement()) {
            const std::string& name = element->ValueStr();
            const CatalogueEntry* entry = FindOption(section, name);
            const bool forgotten = section == "log_flags" || (entry && entry->perSection);
            if (forgotten && OwnedBySection(pages, section, name))
                merged.RemoveChild(node);
        }
        node = next;
    }
}

// The client starts each container (proxy_info) afresh, so only the last
// one's settings count; what no page reads of the earlier ones is kept in
// the last.
void KeepLastContainer(TiXmlElement& section, const COptionPage& page)
{
    const char* name = page.Container();
    TiXmlElement* last = nullptr;
    for (TiXmlElement* e = section.FirstChildElement(name); e; e = e->NextSiblingElement(name))
        last = e;
    for (TiXmlElement* e = section.FirstChildElement(name); e && e != last;) {
        TiXmlElement* next = e->NextSiblingElement(name);
        TiXmlNode* before = last->FirstChild();
        for (const TiXmlNode* child = e->FirstChild(); child; child = child->NextSibling()) {
            const TiXmlElement* element = child->ToElement();
            if (element && page.OwnsInContainer(element->ValueStr()))
                continue;
            if (before)
                last->InsertBeforeChild(before, *child);
            else
                last->InsertEndChild(*child);
        }
        section.RemoveChild(e);
        e = next;
    }
}

// The client reads every section of a name, one after the other. The
// pages see them as one, the first, holding the elements of all of them
// in file order less what the client forgets between them; a save writes
// that one section.
void MergeSections(TiXmlElement& root, PageList pages)
{
    std::vector<const char*> names;
    for (const COptionPage* page : pages) {
        if (std::none_of(names.begin(), names.end(), [&](const char* n) { return std::strcmp(n, page->SectionName()) == 0; }))
            names.push_back(page->SectionName());
    }
    for (const char* name : names) {
        TiXmlElement* merged = nullptr;
        for (TiXmlNode* node = root.FirstChild(); node;) {
            TiXmlNode* next = node->NextSibling();
            TiXmlElement* section = node->ToElement();
            if (section && section->ValueStr() == name) {
                if (!merged && node == FindSection(root, name)) {
                    merged = section;
                } else if (merged) {
                    ForgetAtSectionStart(*merged, pages);
                    for (const TiXmlNode* child = section->FirstChild(); child; child = child->NextSibling())
                        merged->InsertEndChild(*child);
                    root.RemoveChild(section);
                }
            }
            node = next;
        }
        if (!merged)
            continue;
        for (const COptionPage* page : pages) {
            if (page->Container() && merged->ValueStr() == page->SectionName())
                KeepLastContainer(*merged, *page);
        }
    }
}

// What a save without edits would write: the pages' refusals are the real
// save's to show.
std::string QuietRender(PageList pages, const CKeptContent& kept)
{
    for (COptionPage* page : pages)
        page->SetQuiet(true);
    std::string saved = RenderDocument(pages, kept);
    for (COptionPage* page : pages)
        page->SetQuiet(false);
    return saved;
}

// The client takes the first tag after its declaration for the root.
// Where it finds cc_config there but TinyXML read other nodes before the
// root (the two read a declaration's quotes differently), those nodes
// follow the root in a save, so that the client finds the root first
// there too. Comments may stay: the client passes over them.
void MoveAfterRoot(TiXmlDocument& document, const TiXmlElement& root)
{
    TiXmlNode* last = const_cast<TiXmlElement*>(&root);
    for (TiXmlNode* node = document.FirstChild(); node && node != &root;) {
        TiXmlNode* const next = node->NextSibling();
        if (!node->ToComment() && !node->ToDeclaration()) {
            last = document.InsertAfterChild(last, *node);
            document.RemoveChild(node);
        }
        node = next;
    }
}

// The text of a node as the notes show it: its markup, cut short.
std::string MarkupText(const TiXmlNode& node)
{
    TiXmlPrinter printer;
    printer.SetIndent("");
    printer.SetLineBreak("");
    node.Accept(&printer);
    std::string text = printer.Str();
    if (text.size() > 60)
        text = text.substr(0, 57) + "...";
    return text;
}

// Markup the client cannot step over, which makes it stop reading the
// file there, moves after the root, where the client reads no more, so
// that a save does not stop it again: before the root, anything but a
// comment or a declaration where the client does not find cc_config first
// ("Missing start tag": it runs on its defaults); inside the root, a
// processing instruction or a <!...> (the client looks for an end tag of
// its name up to the end of the file). What was moved, with its line.
std::vector<CKeptContent::Moved> MoveWhatStopsTheClient(TiXmlDocument& document, TiXmlElement& root,
                                                          bool clientFindsRoot)
{
    std::vector<CKeptContent::Moved> moved;
    if (clientFindsRoot) {
        MoveAfterRoot(document, root);
    } else {
        for (const TiXmlNode* node = document.FirstChild(); node && node != &root; node = node->NextSibling()) {
            if (!node->ToComment() && !node->ToDeclaration())
                moved.push_back({node->Row(), MarkupText(*node), CKeptContent::Moved::Kind::BeforeRoot, {}});
        }
        MoveAfterRoot(document, root);
    }
    // Inside the root, depth first, in document order.
    std::vector<TiXmlNode*> stoppers;
    std::vector<TiXmlNode*> pending{&root};
    while (!pending.empty()) {
        TiXmlNode* parent = pending.back();
        pending.pop_back();
        std::vector<TiXmlNode*> children;
        for (TiXmlNode* child = parent->FirstChild(); child; child = child->NextSibling()) {
            if (child->ToUnknown())
                stoppers.push_back(child);
            else if (child->ToElement())
                children.push_back(child);
        }
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    std::stable_sort(stoppers.begin(), stoppers.end(), [](const TiXmlNode* a, const TiXmlNode* b) {
        return a->Row() < b->Row() || (a->Row() == b->Row() && a->Column() < b->Column());
    });
    TiXmlNode* last = &root;
    while (last->NextSibling())
        last = last->NextSibling();
    for (TiXmlNode* node : stoppers) {
        moved.push_back({node->Row(), MarkupText(*node), CKeptContent::Moved::Kind::Inside, {}});
        last = document.InsertAfterChild(last, *node);
        node->Parent()->RemoveChild(node);
    }
    return moved;
}

// The client reads a tag with a '/' anywhere in it as an end or empty
// tag: an attribute that holds one in the root's, a section's or a
// container's start tag makes the client miss that element. Where the file
// hides it behind a '>' the client took for the tag's end, the save would
// bring it into the tag. Such attributes are not written; the load says so.
void DropAttributesWithSlash(TiXmlElement& element, const std::string& path, std::vector<CKeptContent::Moved>& notes)
{
    for (TiXmlAttribute* a = element.FirstAttribute(); a;) {
        TiXmlAttribute* const next = a->Next();
        if (a->NameTStr().find('/') != std::string::npos || a->ValueStr().find('/') != std::string::npos) {
            std::string text = a->NameTStr() + "=\"" + a->ValueStr() + '"';
            if (text.size() > 60)
                text = text.substr(0, 57) + "...";
            notes.push_back({element.Row(), text, CKeptContent::Moved::Kind::Attribute, path});
            element.RemoveAttribute(a->Name());
        }
        a = next;
    }
}

void DropAttributesTheClientMisreads(TiXmlElement& root, PageList pages, std::vector<CKeptContent::Moved>& notes)
{
    DropAttributesWithSlash(root, "cc_config", notes);
    for (const COptionPage* page : pages) {
        TiXmlElement* section = const_cast<TiXmlElement*>(FindSection(root, page->SectionName()));
        if (!section)
            continue;
        DropAttributesWithSlash(*section, page->SectionName(), notes);
        if (!page->Container())
            continue;
        for (TiXmlElement* c = section->FirstChildElement(page->Container()); c; c = c->NextSiblingElement(page->Container()))
            DropAttributesWithSlash(*c, JoinPath(page->SectionName(), page->Container()), notes);
    }
}

// What the pages' elements hold besides their values: a comment, an
// element inside a flag, number, text or list entry. The page writes the
// value alone, so a save drops them; the load says so.
void NoteWhatPagesDrop(const TiXmlElement& root, PageList pages, std::vector<CKeptContent::Moved>& notes)
{
    const auto look = [&](const TiXmlElement& element, std::string_view section) {
        const CatalogueEntry* entry = FindOption(section, element.ValueStr());
        if (!entry || entry->IsStructure())
            return;
        for (const TiXmlNode* child = element.FirstChild(); child; child = child->NextSibling()) {
            if (child->ToComment() || child->ToElement())
                notes.push_back({child->Row(), MarkupText(*child), CKeptContent::Moved::Kind::Dropped,
                                 JoinPath(section, element.ValueStr())});
        }
    };
    for (const COptionPage* page : pages) {
        const TiXmlElement* section = FindSection(root, page->SectionName());
        if (!section)
            continue;
        for (const TiXmlElement* e = section->FirstChildElement(); e; e = e->NextSiblingElement()) {
            if (page->Container() && e->ValueStr() == page->Container()) {
                const std::string path = JoinPath(page->SectionName(), page->Container());
                for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
                    if (page->OwnsInContainer(c->ValueStr()))
                        look(*c, path);
                }
            } else if (page->Owns(e->ValueStr())) {
                look(*e, page->SectionName());
            }
        }
    }
    std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
}

} // namespace

bool ParseDocument(const std::optional<QByteArray>& content, const QString& path, PageList pages,
                   CKeptContent& kept, const MessageOwner& owner, std::vector<ReadingChange>* changes)
{
    // The client's reading of the file, begun while the file is parsed.
    std::future<std::vector<ReadOption>> original;
    if (changes && content)
        original = StartReadingAsClient(std::string_view(content->constData(), std::size_t(content->size())));
    auto document = std::make_unique<TiXmlDocument>();
    std::string refusal;
    const bool parsed = content && !content->isEmpty()
                     && ParseText(*document, std::string_view(content->constData(), std::size_t(content->size())),
                                  false, refusal);
    if (!parsed) {
        const QString why = refusal.empty() ? QString() : QStringLiteral(": ") + QString::fromStdString(refusal);
        const QString problem = content && refusal.empty() ? ParseProblem(*content) : QString();
        owner(QStringLiteral("Failed to load ") + path + why + QStringLiteral("!")
                  + (problem.isEmpty() ? QString() : u'\n' + problem),
              kLoadCaption, MessageKind::Error);
        return false;
    }
    TiXmlElement* root = FirstTopLevelElement(*document);
    if (!root) {
        owner(QStringLiteral("Syntax error in cc_config.xml!\nThe file holds no element, so the client runs on its "
                             "defaults."),
              kLoadCaption, MessageKind::Error);
        return false;
    }
    std::vector<CKeptContent::Moved> moved = MoveWhatStopsTheClient(
        *document, *root,
        CClientXmlReader(std::string_view(content->constData(), std::size_t(content->size()))).ParseStart("cc_config"));
    MergeSections(*root, pages);
    DropAttributesTheClientMisreads(*root, pages, moved);
    NoteWhatPagesDrop(*root, pages, moved);
    // A page whose section the file lacks shows the client's defaults,
    // which is what the client then runs on.
    for (COptionPage* page : pages) {
        if (const TiXmlElement* section = FindSection(*root, page->SectionName()))
            page->LoadSection(*section);
        else
            page->ResetControls();
    }
    kept = CKeptContent(std::move(document), pages, std::size_t(content->size()));
    kept.SetMovedMarkup(std::move(moved));
    if (changes)
        *changes = CompareReadings(original.get(), QuietRender(pages, kept));
    owner(path + QStringLiteral(" has been loaded successfully."), kLoadCaption, MessageKind::Information);
    return true;
}

bool LoadDocument(const QString& path, PageList pages, CKeptContent& kept, const MessageOwner& owner,
                  std::vector<ReadingChange>* changes)
{
    const FileContent content = ReadConfigFile(path);
    if (!content.IsRead()) {
        const QString why = content.IsMissing() ? QStringLiteral("There is no such file.") : content.error;
        owner(QStringLiteral("Failed to load ") + path + QStringLiteral("!\n") + why, kLoadCaption, MessageKind::Error);
        return false;
    }
    return ParseDocument(content.bytes, path, pages, kept, owner, changes);
}

namespace {

// The byte at which TinyXML's row and column (characters of UTF-8, a tab
// one column) point in the text as ParseText gave it to the parser.
std::size_t OffsetOf(const std::string& text, int row, int column)
{
    std::size_t at = 0;
    for (int line = 1; line < row && at < text.size(); ++line) {
        const std::size_t end = text.find('\n', at);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    for (int c = 1; c < column && at < text.size() && text[at] != '\n'; ++c) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return at;
}

} // namespace

QString ParseProblem(const QByteArray& content)
{
    if (content.isEmpty())
        return QStringLiteral("The file is empty.");
    // UTF-16 (with its byte-order mark, or ASCII with a NUL after each
    // letter) reads as a NUL in its first characters: say what it is.
    if (content.startsWith("\xFF\xFE") || content.startsWith("\xFE\xFF")
        || (content.size() >= 4 && (content[0] == '\0' || content[1] == '\0')))
        return QStringLiteral("The file is UTF-16 text, which neither the client nor Kestrova reads; save it as UTF-8.");
    TiXmlDocument document;
    document.SetTabSize(1);
    std::string refusal;
    const std::string_view bytes(content.constData(), std::size_t(content.size()));
    if (ParseText(document, bytes, false, refusal) || !refusal.empty() || !document.Error())
        return {};
    // TinyXML gives no place when the text ended before what it read.
    if (document.ErrorRow() <= 0) {
        QString problem = QString::fromUtf8(document.ErrorDesc()) + QStringLiteral(" (at the end of the file)");
        if (const qsizetype nul = content.indexOf('\0'); nul >= 0)
            problem += QStringLiteral("; the text ends at a NUL byte on line %1").arg(content.left(nul).count('\n') + 1);
        return problem;
    }
    // The parser steps over blanks before it looks at what comes next, so
    // a tag left open ("</ncpus" with no '>') is reported where the next
    // one begins, often on the following line: the fault is where the
    // text before the blanks ends without closing what it began.
    const std::string text = NormalizeLineEnds(bytes);
    int row = document.ErrorRow();
    int column = document.ErrorCol();
    std::size_t at = std::min(OffsetOf(text, row, column), text.size());
    std::size_t before = at;
    while (before > 0 && std::isspace(static_cast<unsigned char>(text[before - 1])))
        --before;
    if (before < at && before > 0 && text[before - 1] != '>') {
        row = int(std::count(text.begin(), text.begin() + std::ptrdiff_t(before), '\n')) + 1;
        const std::size_t lineStart = text.rfind('\n', before - 1);
        const std::size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
        column = 1 + int(std::count_if(text.begin() + std::ptrdiff_t(from), text.begin() + std::ptrdiff_t(before),
                                       [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    }
    QString problem =
        QStringLiteral("%1 (line %2, column %3)").arg(QString::fromUtf8(document.ErrorDesc())).arg(row).arg(column);
    // The reader stops at a NUL byte, as the client's does; a text cut
    // there is no whole file.
    if (const qsizetype nul = content.indexOf('\0'); nul >= 0)
        problem += QStringLiteral("; the text ends at a NUL byte on line %1").arg(content.left(nul).count('\n') + 1);
    return problem;
}

QString DescribeMoved(const CKeptContent::Moved& moved)
{
    const QString markup = QString::fromUtf8(moved.text.data(), qsizetype(moved.text.size()));
    if (moved.kind == CKeptContent::Moved::Kind::Attribute)
        return QStringLiteral("line %1: %2: the client reads no tag with a '/' in it, so a save drops the attribute "
                              "%3.")
            .arg(moved.line)
            .arg(QString::fromStdString(moved.element), markup);
    if (moved.kind == CKeptContent::Moved::Kind::Dropped)
        return QStringLiteral("line %1: %2: the page keeps only the value; a save drops %3 in it.")
            .arg(moved.line)
            .arg(QString::fromStdString(moved.element), markup);
    if (moved.kind == CKeptContent::Moved::Kind::BeforeRoot)
        return QStringLiteral("line %1: %2: the client finds no <cc_config> after it and reads nothing of the file "
                              "(\"Missing start tag\"); a save moves it after </cc_config>.")
            .arg(moved.line)
            .arg(markup);
    return QStringLiteral("line %1: %2: the client stops reading the file here (it looks for the end of this tag to "
                          "the end of the file) and ignores all that follows; a save moves it after </cc_config>.")
        .arg(moved.line)
        .arg(markup);
}

bool IsLoadable(const QByteArray& content)
{
    TiXmlDocument document;
    std::string refusal;
    return !content.isEmpty()
        && ParseText(document, std::string_view(content.constData(), std::size_t(content.size())), false, refusal)
        && FirstTopLevelElement(document);
}

std::string RenderDocument(PageList pages, const CKeptContent& kept)
{
    // The pages' elements go into a tree of their own; what is kept is
    // printed in its places from where it is.
    CXmlPrinter printer;
    // A save indents what a file may hold in one line: room for twice the
    // loaded text (what is not written is never touched).
    printer.Reserve(2 * kept.LoadedSize() + 4096);
    TiXmlDocument document;
    const TiXmlDeclaration declaration("1.0", "UTF-8", "");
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
                kept.AddTo(printer, *container, place);
        }
    }
    // Then what no page edits, each section's after the pages' elements,
    // the root's after the sections.
    for (TiXmlElement* section : sections)
        kept.AddTo(printer, *section, {section->Value()});
    kept.AddTo(printer, *root, {});

    std::vector<const TiXmlNode*> nodes{&declaration};
    const std::vector<const TiXmlNode*> before = kept.BeforeRoot();
    nodes.insert(nodes.end(), before.begin(), before.end());
    nodes.push_back(root);
    const std::vector<const TiXmlNode*> after = kept.AfterRoot();
    nodes.insert(nodes.end(), after.begin(), after.end());
    return PrintText(printer, nodes);
}

std::vector<ReadingChange> ChangesOnSave(std::string_view original, PageList pages, const CKeptContent& kept)
{
    return CompareReadings(original, QuietRender(pages, kept));
}

FileResult SaveDocument(const QString& path, PageList pages, const CKeptContent& kept)
{
    return SaveConfigText(path, RenderDocument(pages, kept));
}

} // namespace kestrova
