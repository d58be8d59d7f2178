#pragma once

#include "memorycontrols.h"

#include "pages/memorypageset.h"

namespace kestrova::test {

// All option pages, created on memory controls, as the drivers see them.
using BoundPageSet = MemoryPageSet;

} // namespace kestrova::test
