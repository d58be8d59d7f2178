#pragma once

#include "optionpage.h"
#include "xmlprinter.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TiXmlDocument;
class TiXmlElement;
class TiXmlNode;

namespace kestrova {

// What a loaded file holds that no page edits, kept so that a save writes
// it back unchanged, as TinyXML prints it: comments, processing
// instructions and other nodes before and after the root; the root's and
// the sections' attributes; the children of the root other than the
// sections; the children of each section that no page of that section
// owns (COptionPage::Owns), such as exclude_gpu, coproc, names a page does
// not know and comments; and, in the element a page writes into
// (COptionPage::Container), the children that page does not own.
//
// Text directly in the root or a section is kept too (not in a container,
// whose reader in the client takes a text for a tag); texts
// that end up next to each other are joined by a blank, as a load of the
// saved file would join them. Several sections of a name reach here as one
// (the load merges them), so the kept children of all of them are kept.
//
// Not kept: declarations (a save writes its own; anywhere but at the
// start they are no XML, and TinyXML would not escape their values); and
// whatever a page owns, also when the page does not use it: a value the
// page refuses. The pages' rules decide those.
//
// A save writes, in this order: the declaration, the kept nodes before the
// root, the root with its kept attributes, in it the sections (each with
// its kept attributes, the pages' elements, then the kept children in
// document order), then the other kept children of the root, then the
// kept nodes after the root. A container gets its kept attributes and,
// after the page's elements, its kept children; it is written for them
// alone when the page has nothing to put in it.
class CKeptContent
{
public:
    // Nothing kept, as for a file that was never loaded.
    CKeptContent();
    // Takes `document`, which has a root element and has been loaded into
    // `pages`, and keeps of it what neither the document layout (the root,
    // the first element of each section name) nor a page of `pages` owns.
    // Kept text is made valid UTF-8 (invalid bytes become U+FFFD), since a
    // save declares the file UTF-8, and ends at a NUL (TinyXML copies and
    // prints a text only up to one). What is kept is then what a load of
    // the saved file reads; what TinyXML cannot read back from its own
    // output is left out.
    // `loadedSize`: the bytes of the text it was parsed from.
    CKeptContent(std::unique_ptr<TiXmlDocument> document, PageList pages, std::size_t loadedSize = 0);
    ~CKeptContent();
    CKeptContent(CKeptContent&&) noexcept;
    CKeptContent& operator=(CKeptContent&&) noexcept;

    bool IsEmpty() const { return m_document == nullptr; }

    // What a load found that a save does not write back as it was, for
    // the load's notes: markup the client cannot step over (a processing
    // instruction, a <!DOCTYPE>), which the load moved after the root so
    // that a save does not stop the client there again; and what a page's
    // element holds besides its value (a comment, an element), which the
    // page does not keep. Its line in the loaded text and what it was.
    struct Moved
    {
        enum class Kind {
            BeforeRoot,   // before <cc_config>, where the client then finds no start tag
            Inside,       // inside <cc_config>, where the client stops reading
            Dropped,      // inside a page's element `element`: a save drops it
            Attribute,    // an attribute of `element` (the root, a section) the client cannot read
        };
        int line = 0;
        std::string text;
        Kind kind = Kind::Inside;
        std::string element;   // "options.ncpus", for Dropped
    };
    const std::vector<Moved>& MovedMarkup() const { return m_moved; }
    void SetMovedMarkup(std::vector<Moved> moved) { m_moved = std::move(moved); }
    // The size of the loaded text, from which a save's size is guessed.
    std::size_t LoadedSize() const { return m_loadedSize; }
    void Clear();

    // A place in the file: the root (no section), a section, or the
    // container a page of that section writes into.
    struct Place
    {
        const char* section = nullptr;
        const char* container = nullptr;
    };

    // The steps of a save, for the save driver. Whether anything is kept
    // at `place`:
    bool Holds(Place place) const;
    // Has `printer` print the kept attributes and children of `place` in
    // `element`, after what `element` holds of its own. The kept nodes are
    // printed where they are: this content must outlive the printing.
    void AddTo(CXmlPrinter& printer, const TiXmlElement& element, Place place) const;
    // The kept nodes before and after the root, in document order.
    std::vector<const TiXmlNode*> BeforeRoot() const;
    std::vector<const TiXmlNode*> AfterRoot() const;

private:
    // Leaves out of the root what the document layout or a page of
    // `pages` owns.
    void PruneRoot(PageList pages);
    // Prints what is kept and reads it back as UTF-8; whether it could.
    bool ReadBack();
    // The same, leaving out what TinyXML cannot read back.
    void ReadBackAsSaved();
    bool HoldsNothing() const;
    // Leaves out of `element`, the kept element of `place`, each attribute
    // and each node that TinyXML cannot read back on its own.
    void DropUnreadable(TiXmlElement& element, Place place);
    const TiXmlElement* Find(Place place) const;
    bool IsPlaceOf(const TiXmlElement& child, Place parent) const;

    // The loaded document, pruned to what is kept. The sections and
    // containers in it stand for their places; only those that hold
    // something remain.
    std::unique_ptr<TiXmlDocument> m_document;
    TiXmlElement* m_root = nullptr;
    std::size_t m_loadedSize = 0;
    std::vector<std::string> m_sections;
    std::vector<std::pair<std::string, std::string>> m_containers;   // section, container
    std::vector<Moved> m_moved;
};

} // namespace kestrova
