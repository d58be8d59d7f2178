#pragma once

#include "pagelogging.h"

#include <array>

namespace kestrova {

// The five option pages in page order: tabs, load, save and reset all
// follow it.
struct CPageSet
{
    CPageLogging logging;

    std::array<COptionPage*, 1> All() { return {&logging}; }
};

} // namespace kestrova
