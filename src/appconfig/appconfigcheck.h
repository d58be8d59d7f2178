#pragma once

// What the client will make of a project's app_config.xml: what it stops
// at, what it passes over or refuses, values it takes as no setting, GPU
// shares beyond one GPU, and, when the client's state is known, the
// applications and plan classes it does not have. The file is read as
// the client reads it (ReadAppConfigAsClient), so any bytes will do.

#include "projects.h"

#include "catalogue/check.h"

#include <string_view>
#include <vector>

namespace kestrova {

// Findings in the order of their lines. `project` is the project as the
// client's state describes it; null when that is not known.
std::vector<Finding> CheckAppConfig(std::string_view text, const ClientProject* project);

} // namespace kestrova
