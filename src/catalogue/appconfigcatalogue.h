#pragma once

// Every element the BOINC client reads from a project's app_config.xml, in
// the form of the cc_config.xml catalogue: its kind, default and client
// versions. Sections are paths below app_config: "" for its own children,
// "app", "app.gpu_versions", "app_version". The document model, its check
// and kestrova-cli's names all take their elements from here.

#include "catalogue.h"

#include <span>
#include <string_view>
#include <vector>

namespace kestrova {

// Each section's entries in the order of the client's reader, which is
// the order a save writes them in; a structure before its children.
std::span<const CatalogueEntry> AppConfigEntries();

// The entry of `name` in `section`, exact and case-sensitive; null when
// the client reads no such element there.
const CatalogueEntry* FindAppConfigOption(std::string_view section, std::string_view name);
std::vector<const CatalogueEntry*> AppConfigSectionOptions(std::string_view section);

} // namespace kestrova
