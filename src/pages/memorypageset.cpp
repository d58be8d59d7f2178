#include "memorypageset.h"

#include <stdexcept>
#include <utility>

namespace kestrova {

MemoryPageSet::MemoryPageSet(const MessageOwner& owner)
{
    for (COptionPage* page : list) {
        controls.push_back(std::make_unique<MemoryControls>(page->Template(), owner));
        page->Create(*controls.back());
    }
}

const MemoryControls& MemoryPageSet::ControlsOf(const COptionPage& page) const
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == &page)
            return *controls[i];
    }
    throw std::logic_error("page not in the set");
}

MemoryControls& MemoryPageSet::ControlsOf(const COptionPage& page)
{
    return const_cast<MemoryControls&>(std::as_const(*this).ControlsOf(page));
}

} // namespace kestrova
