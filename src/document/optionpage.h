#pragma once

#include "pagecontrols.h"
#include "pagetemplate.h"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TiXmlElement;

namespace kestrova {

// Element maps are keyed by the UTF-8 element name. std::string orders
// through char_traits<char>, which compares as unsigned bytes and puts a
// name before every longer name that begins with it: the order in which
// each page writes its elements.
template <typename Entry>
using ElementMap = std::map<std::string, Entry, std::less<>>;

// One element a page loads and saves and the control that shows it. A
// nested element names the element it stands in (`wrapper`), which is a
// child of the section.
struct PageElement
{
    const char* wrapper;   // null for a direct child of the section
    std::string name;
    ControlKind kind;
    int id;
};

// An element map's entries by name, hashed: a load looks up every element
// of its section on each page, and files of many thousand elements exist.
// Built once the map is complete; it refers into the map, whose entries
// do not move.
template <typename Entry>
class CElementIndex
{
public:
    void Build(const ElementMap<Entry>& map)
    {
        m_entries.clear();
        for (const auto& [name, entry] : map)
            m_entries.emplace(name, &entry);
    }
    // Exact and case-sensitive; null for a name the map does not hold.
    const Entry* Find(std::string_view name) const
    {
        const auto it = m_entries.find(name);
        return it == m_entries.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<std::string_view, const Entry*> m_entries;
};

// The common role of the option pages. A page is created once with
// the controls that show it; OnInitDialog then builds its element map and
// puts its controls into their start state.
class COptionPage
{
public:
    virtual ~COptionPage() = default;
    COptionPage(const COptionPage&) = delete;
    COptionPage& operator=(const COptionPage&) = delete;

    // The dialog this page is built from and the section it edits.
    virtual const PageTemplate& Template() const = 0;
    virtual const char* SectionName() const = 0;

    // Binds the page to its controls and runs OnInitDialog.
    void Create(IPageControls& controls);
    bool IsCreated() const { return m_controls != nullptr; }

    virtual void BuildElementMap() = 0;
    virtual void ResetControls() = 0;
    virtual void LoadSection(const TiXmlElement& section) = 0;
    virtual void SaveSection(TiXmlElement& section) = 0;

    // Every element the page edits, in the order the page writes them;
    // known once the page is created. None unless the page names them.
    virtual std::vector<PageElement> Elements() const { return {}; }

    // Whether the child elements of the section called `name` are this
    // page's: it reads them and writes what it shows, by its own rules.
    // Whatever no page of a section owns is kept as the file had it
    // (CKeptContent). Exact and case-sensitive.
    virtual bool Owns(std::string_view name) const = 0;

    // The child element of the section that the page writes its elements
    // into, when it does not write them straight into the section; the page
    // owns that name. The file may hold settings no page edits in it: of
    // the first element of that name in a loaded section, the children the
    // page does not own are kept, and a save writes them into it after the
    // page's elements.
    virtual const char* Container() const { return nullptr; }
    virtual bool OwnsInContainer(std::string_view /*name*/) const { return false; }

    // The user changed the text of edit field `id` (typed, pasted, cut):
    // a page whose controls depend on one another updates them here. Not
    // called for the page's own changes, nor where no user edits the
    // controls (memory controls): a page that depends on it also brings its
    // controls up to date when it loads and saves.
    virtual void OnControlChanged(int /*id*/) {}

    // While quiet, a save shows no message: for a save that only looks at
    // what would be written.
    void SetQuiet(bool quiet) { m_quiet = quiet; }

    // A value a save refused and left out, with its message (quiet or not).
    struct Refusal
    {
        QString text;
        QString caption;
    };
    // Where a page refuses to be saved at all: leaving the value out would
    // make the client do what the user did not want (an exclusion left out
    // lets the project use that GPU). A window then writes nothing and
    // shows the cell: row and column of table `id`, or -1 for a field.
    struct SaveStop
    {
        int id = -1;
        int row = -1;
        int column = -1;
    };
    // What the last save since BeginSave refused, and whether it stopped.
    void BeginSave()
    {
        m_refusals.clear();
        m_stop.reset();
    }
    const std::vector<Refusal>& Refusals() const { return m_refusals; }
    const std::optional<SaveStop>& Stop() const { return m_stop; }

protected:
    COptionPage() = default;

    // A message of a save (a refused value), through the page's controls;
    // none while the page is quiet. An error is a refusal.
    void Message(const QString& text, const QString& caption, MessageKind kind)
    {
        if (kind == MessageKind::Error)
            m_refusals.push_back({text, caption});
        if (!m_quiet)
            m_controls->MessageBox(text, caption, kind);
    }
    // The first stop of a save counts.
    void StopSave(const SaveStop& stop)
    {
        if (!m_stop)
            m_stop = stop;
    }

    virtual void OnInitDialog();
    IPageControls& Controls() const { return *m_controls; }

private:
    IPageControls* m_controls = nullptr;
    bool m_quiet = false;
    std::vector<Refusal> m_refusals;
    std::optional<SaveStop> m_stop;
};

// The option pages in page order, as the drivers take them.
using PageList = std::span<COptionPage* const>;

// The text of an element as the pages read it: the value of its first
// child when that child is a text node, otherwise null (an empty element,
// white space only, or a comment or element first).
const char* ElementText(const TiXmlElement& element);

} // namespace kestrova
