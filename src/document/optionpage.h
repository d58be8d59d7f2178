#pragma once

#include "pagecontrols.h"
#include "pagetemplate.h"

#include <map>
#include <string>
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

// The common role of the five option pages. A page is created once with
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

protected:
    COptionPage() = default;

    virtual void OnInitDialog();
    IPageControls& Controls() const { return *m_controls; }

private:
    IPageControls* m_controls = nullptr;
};

// The text of an element as the pages read it: the value of its first
// child when that child is a text node, otherwise null (an empty element,
// white space only, or a comment or element first).
const char* ElementText(const TiXmlElement& element);

} // namespace kestrova
