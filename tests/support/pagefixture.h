#pragma once

#include "memorycontrols.h"

#include "document/keptcontent.h"
#include "pages/pageset.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace kestrova::test {

// All option pages, created on memory controls, and what the drivers keep
// for them.
struct BoundPageSet
{
    CPageSet pages;
    decltype(pages.All()) list = pages.All();
    std::vector<std::unique_ptr<MemoryControls>> controls;
    CKeptContent kept;

    BoundPageSet()
    {
        for (COptionPage* page : list) {
            controls.push_back(std::make_unique<MemoryControls>(page->Template()));
            page->Create(*controls.back());
        }
    }

    PageList List() const { return list; }
    MemoryControls& ControlsOf(const COptionPage& page)
    {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i] == &page)
                return *controls[i];
        }
        throw std::logic_error("page not in the set");
    }
};

} // namespace kestrova::test
