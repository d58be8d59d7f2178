#pragma once

#include "document/optionpage.h"

#include <QString>

#include <span>
#include <string_view>
#include <vector>

namespace kestrova {

inline const QString kSaveGpusCaption = QStringLiteral("Save GPUs");

// The GPUs page: the GPU exclusions (exclude_gpu) and the coprocessors
// the client does not find by itself (coproc), each a table with one row
// per element of options, in document order.
//
// A table shows some children of its element, each in a column, in the
// order of the option catalogue, which is the client's reader's order and
// the order a save writes them in. A last, hidden column keeps the rest of
// the element as it was: its attributes and the children no column shows
// (coproc_opencl, req_secs, req_instances, names the page does not know,
// comments), as an element of the same name in XML text; a save writes
// them back after the shown children. Text directly inside the element is
// dropped (the client reads none there).
//
// Load: of a repeated child the last one counts, as for the client. A
// number is shown as the client reads it (010 is 8) when it can read it,
// otherwise as written, so that a save refuses it in the open. A column
// whose element may be left out shows "all" (or "no") without it. A
// child element without text reads as the client reads <x/>: an empty
// text, on for a flag, and nothing at all for a number (the client reads
// <x></x> as 0, which TinyXML cannot tell from <x/>).
//
// Save: one element per row, each cell's child in column order, cells
// that are empty or hold their column's initial text ("all", "no") left
// out, then the hidden column's attributes and children. A row the client
// would reject or misread is refused with one message per row ("Invalid
// exclude_gpu value: row 2 (https://...): ...", caption "Save GPUs") and
// left out; the save goes on with the other rows.
class CPageGpus : public COptionPage
{
public:
    static constexpr int kExcludeGpuId = 1001;
    static constexpr int kCoprocId = 1002;

    // What a column's cells hold.
    enum class Cell {
        Required,       // a text that must not be empty
        AllOrText,      // a text; "all" or nothing leaves the child out
        DeviceNumber,   // a whole number from 0 to 63, or all
        GpuType,        // all, or one of GpuTypes(), with case
        Count,          // a whole number from 1 to 64
        Real,           // a number of 0 or more
        DeviceNumbers,  // whole numbers from 0 to 63 separated by blanks
        Flag,           // yes or no
    };
    // A child element a table shows in a column.
    struct ShownChild
    {
        std::string_view name;
        const char* title;   // the column's title
        const char* noun;    // what a message calls a cell
        Cell cell;
    };
    // One table: the element each row stands for, its shown children in
    // catalogue order and its columns (those children, then the hidden one).
    struct GpuTable
    {
        const char* element;
        int id;
        std::vector<ShownChild> shown;
        std::vector<TableColumn> columns;
    };

    CPageGpus();

    const PageTemplate& Template() const override { return m_template; }
    const char* SectionName() const override { return "options"; }

    void BuildElementMap() override {}
    void ResetControls() override;
    void LoadSection(const TiXmlElement& section) override;
    void SaveSection(TiXmlElement& section) override;
    // The exclusions' table, then the coprocessors'.
    std::vector<PageElement> Elements() const override;
    bool Owns(std::string_view name) const override { return Find(name) != nullptr; }

    std::span<const GpuTable> Tables() const { return m_tables; }

private:
    const GpuTable* Find(std::string_view element) const;
    QStringList ReadRow(const GpuTable& table, const TiXmlElement& element) const;
    void SaveRows(const GpuTable& table, TiXmlElement& section);

    std::vector<GpuTable> m_tables;
    PageTemplate m_template;
};

} // namespace kestrova
