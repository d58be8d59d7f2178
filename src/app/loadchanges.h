#pragma once

#include "catalogue/clientreading.h"

#include <QString>

#include <vector>

namespace kestrova {

// What the window says after a load when the pages cannot show every
// value as the client reads it: how many, then each on a line, the first
// twenty of them. Empty when a save keeps everything.
QString LoadChangesText(const std::vector<ReadingChange>& changes);

} // namespace kestrova
