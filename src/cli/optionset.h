#pragma once

#include "document/configdocument.h"
#include "document/optionpage.h"
#include "pages/memorypageset.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <span>
#include <vector>

namespace kestrova::cli {

// The options the pages edit, addressed by name: "<section>.<element>",
// or "<section>.<wrapper>.<element>" for an element the page writes
// inside another (options.proxy_info.http_server_name). The names come
// from the pages' own element lists, so a page's new element is an
// option here without further wiring.
//
// Values are what the page's control shows: "1" or "0" for a check box,
// the text of an edit field (several values joined by commas where the
// page splits them), the selected item of a list, the rows of a table.
//
// A table's value is one line per row, each row its cells as NAME=VALUE
// separated by tabs, NAME the column's name; a cell that is empty or holds
// its column's initial text ("all") is left out, and in a value a
// backslash, a tab, a line feed and a carriage return are written \\, \t,
// \n and \r. Set reads the same form back (empty lines are no rows) and
// fills the cells it is not given with their initial texts.
class COptionSet
{
public:
    struct Option
    {
        QString name;
        std::size_t page;        // index in the page list
        PageElement element;
        const ControlSpec* control;   // the element's control in its page's template
    };

    // Page message boxes (the refusals of a save) go to `pageMessages`.
    explicit COptionSet(const MessageOwner& pageMessages = {});
    COptionSet(const COptionSet&) = delete;
    COptionSet& operator=(const COptionSet&) = delete;

    PageList Pages() const { return m_pages.List(); }
    // What the loaded file holds that no page edits, written back on save.
    CKeptContent& Kept() { return m_pages.kept; }

    // In page order, each page's in the order it writes them.
    const std::vector<Option>& All() const { return m_options; }
    QStringList Names() const;
    // Null for a name no page edits; exact and case-sensitive.
    const Option* Find(const QString& name) const;
    // "Unknown option name: NAME", and on a line of its own the names
    // nearest to it, for a typing slip: those a few edits away (ASCII case
    // aside), and those whose last part is NAME's ("ncpus").
    QString UnknownName(const QString& name) const;
    // The values an option takes from a fixed set, for completion: 0 and 1
    // for an on/off option, a list's items; none for the others.
    QStringList Choices(const Option& option) const;

    QString Value(const Option& option) const;
    // A table's rows as objects of NAME: VALUE, cells left out as in Value.
    QJsonArray TableObjects(const Option& option) const;
    // Whether the control differs from the page's start state, which is
    // what the page shows when the file has no such element.
    bool IsSet(const Option& option) const;
    // Puts `value` into the option's control and returns an empty text;
    // a value the control cannot take is left out and a message says why,
    // worded as the pages word their refusals.
    QString Set(const Option& option, const QString& value);
    // Back to the start state.
    void Unset(const Option& option);

private:
    static QString Value(const MemoryControls& controls, const Option& option);
    // Pages never loaded: the start state of every control. Made when first
    // asked for; most commands never do.
    const MemoryPageSet& Defaults() const;

    MemoryPageSet m_pages;
    mutable std::unique_ptr<MemoryPageSet> m_defaults;
    std::vector<Option> m_options;
};

} // namespace kestrova::cli
