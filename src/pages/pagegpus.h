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
// Load: of a repeated child the last one the client takes counts, as for
// the client. A number and a flag are read as the client reads them
// (ReadInteger, ReadFlag: 010 is 8, 0x1 on), one it refuses leaves the cell
// as it was, and a device number below 0 shows "all", as the client takes
// it. A column whose element may be left out shows "all" (or "no")
// without it. A child element without text reads as an empty text, on
// for a flag and 0 for a number.
//
// Save: one element per row, each cell's child in column order, cells
// that are empty or hold their column's initial text ("all", "no") left
// out, then the hidden column's attributes and children. A row the client
// would reject or misread is refused with one message per row ("Invalid
// exclude_gpu value: row 2 (https://...): ...", caption "Save GPUs") and
// left out; the save goes on with the other rows. The first refused row
// is also the page's save stop (COptionPage::Stop): a window writes
// nothing then and shows the cell.
class CPageGpus : public COptionPage
{
public:
    static constexpr int kExcludeGpuId = 1001;
    static constexpr int kCoprocId = 1002;

    // What a column's cells hold.
    enum class Cell {
        Required,       // a text that must not be empty
        AllOrText,      // a text; "all" or nothing leaves the child out
        DeviceNumber,   // a whole number from 0 to 63 (a C literal), or all (or below 0)
        GpuType,        // all, one of GpuTypes() or a coprocessor row's type, with case
        Count,          // a whole number from 1 to 64 (a C literal)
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
    void SaveRows(const GpuTable& table, TiXmlElement& section, const QStringList& coprocTypes);

    std::vector<GpuTable> m_tables;
    PageTemplate m_template;
};

} // namespace kestrova
