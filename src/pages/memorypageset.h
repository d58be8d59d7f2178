#pragma once

#include "pageset.h"

#include "document/configdocument.h"
#include "document/keptcontent.h"
#include "document/memorycontrols.h"

#include <memory>
#include <vector>

namespace kestrova {

// All option pages, created on controls held in memory, as the drivers
// see them: the editor without a window.
struct MemoryPageSet
{
    CPageSet pages;
    decltype(pages.All()) list = pages.All();
    std::vector<std::unique_ptr<MemoryControls>> controls;
    // What the loaded file holds that no page edits.
    CKeptContent kept;

    // Every page's message boxes are also handed to `owner` when it is set.
    explicit MemoryPageSet(const MessageOwner& owner = {});
    MemoryPageSet(const MemoryPageSet&) = delete;
    MemoryPageSet& operator=(const MemoryPageSet&) = delete;

    PageList List() const { return list; }
    // The controls of one of the set's pages; std::logic_error for another page.
    MemoryControls& ControlsOf(const COptionPage& page);
    const MemoryControls& ControlsOf(const COptionPage& page) const;
};

} // namespace kestrova
