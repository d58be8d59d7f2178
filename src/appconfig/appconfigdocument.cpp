/*
 * Holds an app_config.xml as editable values and writes it back without losing what it has no
 * field for. Parse moves the known fields out of the TinyXML tree into the project's values and
 * the app and app_version rows, and keeps the rest of the tree. Render builds a new tree from the
 * values and adds the kept rest again, so unknown elements, attributes and comments survive,
 * though their order may change. ChangesOnSave has both the original text and the rendered one
 * read as the client would and lists where the readings differ.
 */
#include "appconfigdocument.h"

#include "appconfigreading.h"

#include "document/configdocument.h"
#include "document/xmltext.h"

#include <tinyxml.h>

#include <sstream>

namespace kestrova {

namespace {

bool IsTable(std::string_view name)
{
    return name == kAppTable || name == kAppVersionTable;
}

// Text and comments are children too, so an element left with just a comment still holds something
// and is kept.
bool HoldsNothing(const TiXmlElement& element)
{
    return !element.FirstChild() && !element.FirstAttribute();
}

// Reads the children of `element` that a field of `table` in `container`
// reads into `values` (the last one the client takes counting) and
// removes them; a container is read the same way and removed when
// nothing else is left in it.
void TakeFields(std::string_view table, const std::string& container, TiXmlElement& element, FieldValues& values)
{
    for (TiXmlNode* node = element.FirstChild(); node;) {
        // Fetched first, because RemoveChild deletes the node and its sibling link with it.
        TiXmlNode* next = node->NextSibling();
        TiXmlElement* child = node->ToElement();
        if (child) {
            // A reference into the child's own string: not to be used once the child is removed.
            const std::string& name = child->ValueStr();
            const std::string path = container.empty() ? name : container + "." + name;
            // The container must match as well as the path: an element literally named
            // <gpu_versions.gpu_usage> directly in the row gives the same path as a gpu_usage
            // nested in gpu_versions, but it is not that field.
            if (const AppConfigField* field = FindAppConfigField(table, path); field && field->container == container) {
                if (const auto value = ReadFieldValue(*field, *child))
                    values[field->path] = *value;
                // The element goes even when it yielded no value; a value read from an earlier
                // element of the same field then stands.
                element.RemoveChild(child);
            } else if (container.empty()) {
                // Containers are looked for only directly in the row, so the recursion goes one
                // level deep.
                if (IsAppConfigContainer(table, name)) {
                    TakeFields(table, name, *child, values);
                    if (HoldsNothing(*child))
                        element.RemoveChild(child);
                }
            }
        }
        node = next;
    }
}

AppConfigRow ReadRow(std::string_view table, const TiXmlElement& element)
{
    AppConfigRow row;
    // Fields are taken out of a copy, which leaves the caller's element whole. What remains
    // becomes row.kept; it stays null when nothing remains, and RenderRow relies on that to tell a
    // plain row from one with extras.
    auto kept = std::make_shared<TiXmlElement>(element);
    TakeFields(table, {}, *kept, row.values);
    if (!HoldsNothing(*kept))
        row.kept = std::move(kept);
    return row;
}

// The caller owns the result until it links it into a tree. An empty value gets no text node.
TiXmlElement* ValueElement(const std::string& name, const std::string& value)
{
    auto* element = new TiXmlElement(name);
    if (!value.empty())
        element->LinkEndChild(new TiXmlText(value));
    return element;
}

// Writes the row's fields first and the kept rest after them. The caller owns the element
// returned.
TiXmlElement* RenderRow(std::string_view table, const AppConfigRow& row)
{
    auto* element = new TiXmlElement(std::string(table));
    if (row.kept) {
        for (const TiXmlAttribute* a = row.kept->FirstAttribute(); a; a = a->Next())
            element->SetAttribute(a->NameTStr(), a->ValueStr());
    }
    // The field table sets the order of writing, not the file or the map. A field without a value
    // is not written at all.
    for (const AppConfigField& field : AppConfigFields(table)) {
        const auto value = row.values.find(field.path);
        if (value == row.values.end())
            continue;
        TiXmlElement* parent = element;
        if (!field.container.empty()) {
            // The first field of a container creates it and later ones find it, so gpu_usage and
            // cpu_usage end up in one gpu_versions.
            parent = element->FirstChildElement(field.container);
            if (!parent)
                parent = element->LinkEndChild(new TiXmlElement(field.container))->ToElement();
        }
        parent->LinkEndChild(ValueElement(std::string(field.Name()), value->second));
    }
    if (!row.kept) {
        // <app/> is no app to the client: an empty row is written open.
        if (!element->FirstChild())
            element->LinkEndChild(new TiXmlText(""));
        return element;
    }
    for (const TiXmlNode* node = row.kept->FirstChild(); node; node = node->NextSibling()) {
        const TiXmlElement* child = node->ToElement();
        const bool isContainer = child && IsAppConfigContainer(table, child->ValueStr());
        // Null when no field value went into this container; the kept one is then copied whole. If
        // the file had two such containers, the second finds the copy of the first and is merged
        // into it.
        TiXmlElement* written = isContainer ? element->FirstChildElement(child->ValueStr()) : nullptr;
        if (isContainer && written) {
            // The fields went into a container of their own; what else the
            // file's container held follows them there.
            for (const TiXmlAttribute* a = child->FirstAttribute(); a; a = a->Next())
                written->SetAttribute(a->NameTStr(), a->ValueStr());
            // InsertEndChild adds a clone, where LinkEndChild would take the node itself. The kept
            // tree thus stays intact and the row can be rendered again.
            for (const TiXmlNode* inner = child->FirstChild(); inner; inner = inner->NextSibling())
                written->InsertEndChild(*inner);
        } else {
            element->InsertEndChild(*node);
        }
    }
    // Reached without children when the kept rest was attributes only; such a row is written open
    // too.
    if (!element->FirstChild())
        element->LinkEndChild(new TiXmlText(""));
    return element;
}

// A line break at the end adds no empty last line: "a\nb\n" gives two lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

CAppConfigDocument::CAppConfigDocument() = default;
// Defined here, where TiXmlDocument is a complete type, as destroying m_kept requires.
CAppConfigDocument::~CAppConfigDocument() = default;

// The kept document is cloned because m_kept has a single owner. The rows' kept nodes are shared
// between copies, so they must never be changed in place.
CAppConfigDocument::CAppConfigDocument(const CAppConfigDocument& other)
    : m_kept(other.m_kept ? std::make_unique<TiXmlDocument>(*other.m_kept) : nullptr), m_project(other.m_project),
      m_apps(other.m_apps), m_versions(other.m_versions)
{
}

CAppConfigDocument& CAppConfigDocument::operator=(const CAppConfigDocument& other)
{
    if (this != &other) {
        // Copies first and swaps afterwards: if copying throws, this document is unchanged, and
        // the old content is freed with `copy`.
        CAppConfigDocument copy(other);
        std::swap(m_kept, copy.m_kept);
        std::swap(m_project, copy.m_project);
        std::swap(m_apps, copy.m_apps);
        std::swap(m_versions, copy.m_versions);
    }
    return *this;
}

void CAppConfigDocument::Clear()
{
    m_kept.reset();
    m_project.clear();
    m_apps.clear();
    m_versions.clear();
}

// Any name other than kAppTable gives the version rows; the name is not checked.
std::vector<AppConfigRow>& CAppConfigDocument::Rows(std::string_view table)
{
    return table == kAppTable ? m_apps : m_versions;
}

const std::vector<AppConfigRow>& CAppConfigDocument::Rows(std::string_view table) const
{
    return table == kAppTable ? m_apps : m_versions;
}

// Gathers everything in locals and assigns the members only at the end, so a refused text leaves
// the document as it was. `error` may be null.
bool CAppConfigDocument::Parse(std::string_view bytes, QString* error)
{
    auto document = std::make_unique<TiXmlDocument>();
    std::string refusal;
    // Empty input is refused before the parser runs, so it gets the general message below.
    if (bytes.empty() || !ParseText(*document, bytes, false, refusal)) {
        if (error)
            *error = refusal.empty() ? QStringLiteral("not well-formed XML") : QString::fromStdString(refusal);
        return false;
    }
    TiXmlElement* root = FirstTopLevelElement(*document);
    if (!root || root->ValueStr() != "app_config") {
        if (error)
            *error = QStringLiteral("no <app_config> element");
        return false;
    }
    FieldValues project;
    std::vector<AppConfigRow> apps, versions;
    // Comments right before a row's element travel with the row.
    std::vector<TiXmlNode*> pending;
    for (TiXmlNode* node = root->FirstChild(); node;) {
        TiXmlNode* next = node->NextSibling();
        const TiXmlElement* element = node->ToElement();
        if (node->ToComment()) {
            // Only waits here: the comment is claimed if a row follows, with nothing but other
            // comments between. Otherwise it stays in the tree with the kept rest.
            pending.push_back(node);
        } else if (element && IsTable(element->ValueStr())) {
            AppConfigRow row = ReadRow(element->ValueStr(), *element);
            for (TiXmlNode* comment : pending) {
                // Cloned, since RemoveChild deletes the original.
                row.before.push_back(std::shared_ptr<TiXmlNode>(comment->Clone()));
                root->RemoveChild(comment);
            }
            // These pointers are dangling now and must not reach the next row.
            pending.clear();
            (element->ValueStr() == kAppTable ? apps : versions).push_back(std::move(row));
            // Comes last because `element` is this same node, and its name was still needed to
            // choose the list.
            root->RemoveChild(node);
        } else {
            pending.clear();
            if (element) {
                if (const AppConfigField* field = FindAppConfigField("", element->ValueStr())) {
                    if (const auto value = ReadFieldValue(*field, *element))
                        project[field->path] = *value;
                    // Removed with or without a usable value; left in place, it would be written a
                    // second time beside the value from m_project.
                    root->RemoveChild(node);
                }
            }
        }
        node = next;
    }
    m_kept = std::move(document);
    m_project = std::move(project);
    m_apps = std::move(apps);
    m_versions = std::move(versions);
    return true;
}

// A missing file is a failure with a message of its own; for other read errors the reader's text
// is passed on. Either way the document keeps its content.
bool CAppConfigDocument::Load(const QString& path, QString* error)
{
    const FileContent content = ReadConfigFile(path);
    if (!content.IsRead()) {
        if (error)
            *error = content.IsMissing() ? QStringLiteral("there is no file ") + path : content.error;
        return false;
    }
    return Parse(std::string_view(content.bytes.constData(), std::size_t(content.bytes.size())), error);
}

std::string CAppConfigDocument::Render() const
{
    TiXmlDocument document;
    // A fresh declaration is written each time, so those of the kept document are passed over here
    // and after the root; otherwise the file would have two.
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    const TiXmlElement* keptRoot = m_kept ? FirstTopLevelElement(*m_kept) : nullptr;
    if (m_kept) {
        for (const TiXmlNode* node = m_kept->FirstChild(); node && node != keptRoot; node = node->NextSibling()) {
            if (!node->ToDeclaration())
                document.InsertEndChild(*node);
        }
    }
    auto* root = new TiXmlElement("app_config");
    document.LinkEndChild(root);
    if (keptRoot) {
        for (const TiXmlAttribute* a = keptRoot->FirstAttribute(); a; a = a->Next())
            root->SetAttribute(a->NameTStr(), a->ValueStr());
    }
    // All apps come before all versions: a file with a version ahead of an app is saved in the
    // other order. Comments in row.before move with their row.
    for (const std::string_view table : {kAppTable, kAppVersionTable}) {
        for (const AppConfigRow& row : Rows(table)) {
            for (const auto& node : row.before)
                root->InsertEndChild(*node);
            root->LinkEndChild(RenderRow(table, row));
        }
    }
    for (const AppConfigField& field : AppConfigFields("")) {
        if (const auto value = m_project.find(field.path); value != m_project.end())
            root->LinkEndChild(ValueElement(field.path, value->second));
    }
    if (keptRoot) {
        // What Parse left in the root follows the rows and project values, wherever it stood in
        // the file.
        for (const TiXmlNode* node = keptRoot->FirstChild(); node; node = node->NextSibling())
            root->InsertEndChild(*node);
        for (const TiXmlNode* node = keptRoot->NextSibling(); node; node = node->NextSibling()) {
            if (!node->ToDeclaration())
                document.InsertEndChild(*node);
        }
    }
    return PrintText(document);
}

// Loadable means exactly what Parse accepts, tried on a throwaway document.
bool CAppConfigDocument::IsLoadable(const QByteArray& content)
{
    CAppConfigDocument document;
    return document.Parse(std::string_view(content.constData(), std::size_t(content.size())), nullptr);
}

// Compares what the client reads, not the text, so changes in layout or comments alone do not
// count. An empty result means that no difference was found.
std::vector<QString> CAppConfigDocument::ChangesOnSave(std::string_view original) const
{
    const AppConfigReading before = ReadAppConfigAsClient(original);
    const AppConfigReading after = ReadAppConfigAsClient(Render());
    std::vector<QString> changes;
    const auto describe = [&](int line, const std::string& what, const std::string& now, const std::string& saved) {
        changes.push_back(QStringLiteral("line %1: %2: the client reads \"%3\" now; after a save it reads \"%4\"")
                              .arg(line)
                              .arg(QString::fromStdString(what), QString::fromStdString(now),
                                   QString::fromStdString(saved)));
    };
    if (before.parsed != after.parsed)
        describe(0, "app_config", before.parsed ? "the whole file" : "up to a fault",
                 after.parsed ? "the whole file" : "up to a fault");
    // Compared a line of the dump at a time: a row each.
    AppConfigReading b = before, a = after;
    // Cleared in the copies so that messages do not count as differences between the dumps.
    b.messages.clear();
    a.messages.clear();
    const std::vector<std::string> lb = Lines(DumpReading(b, false)), la = Lines(DumpReading(a, false));
    const auto lineOf = [&](std::size_t index) {
        // The dump's rows follow its five head lines: apps, then versions.
        if (index < 5)
            return 0;
        // With two apps, index 5 is the first app, index 7 gives row 2 and so the first version.
        // Past the original's rows the line is 0, as for the head lines.
        const std::size_t row = index - 5;
        if (row < before.apps.size())
            return before.apps[row].line;
        if (row - before.apps.size() < before.versions.size())
            return before.versions[row - before.apps.size()].line;
        return 0;
    };
    // Starts at 1, so the dump's first line is not compared. The longer dump sets the end, and the
    // shorter one counts as "nothing" there, so rows gained or lost are reported too. Rows are
    // matched by position: one lost in the middle also shifts those after it.
    for (std::size_t i = 1; i < std::max(lb.size(), la.size()); ++i) {
        const std::string now = i < lb.size() ? lb[i] : std::string("nothing");
        const std::string saved = i < la.size() ? la[i] : std::string("nothing");
        // The first word of the old line names the change; without a blank, find gives npos and
        // the whole line is taken.
        if (now != saved)
            describe(lineOf(i), now.substr(0, now.find(' ')), now, saved);
    }
    return changes;
}

} // namespace kestrova
