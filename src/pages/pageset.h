#pragma once

#include "pagegpus.h"
#include "pagelogging.h"
#include "pageoption.h"
#include "pageoption2.h"
#include "pageoption3.h"
#include "pageoption4.h"

#include <array>

namespace kestrova {

// The option pages in page order: tabs, load, save and reset all follow
// it.
struct CPageSet
{
    CPageLogging logging;    // log_flags, "Logging"
    CPageOption general;     // options: General flags, "Options1"
    CPageOption2 text;       // options: Text options, "Options2"
    CPageOption3 numeric;    // options: Numeric options, "Options3"
    CPageOption4 proxy;      // options: Proxy, "Proxy"
    CPageGpus gpus;          // options: GPU exclusions and coprocessors, "GPUs"

    std::array<COptionPage*, 6> All() { return {&logging, &general, &text, &numeric, &proxy, &gpus}; }
};

} // namespace kestrova
