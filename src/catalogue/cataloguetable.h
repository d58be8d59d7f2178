#pragma once

// What the tables of elements (cc_config.xml's, app_config.xml's) build
// their entries with.

#include "catalogue.h"

namespace kestrova::catalogue_table {

// Elements read by 7.20.0 were read by older clients as well; those were
// not examined, so they count from the oldest series the catalogue knows.
inline constexpr ClientVersion kBaseline{7, 20, 0};

// An element read since the baseline; the table sets what else differs.
constexpr CatalogueEntry Entry(std::string_view section, std::string_view name, OptionKind kind,
                               std::string_view defaultValue, std::string_view description)
{
    CatalogueEntry e;
    e.section = section;
    e.name = name;
    e.kind = kind;
    e.defaultValue = defaultValue;
    e.since = kBaseline;
    e.description = description;
    return e;
}

} // namespace kestrova::catalogue_table
