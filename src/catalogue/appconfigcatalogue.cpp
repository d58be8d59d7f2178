/*
 * Holds the table of elements known in app_config.xml and answers questions about it by section
 * and name. All three functions read the same constant array and hand out a span or pointers into
 * it, which stay valid as long as the program runs. Lookups go through the table from top to
 * bottom, so the order of its rows is also the order of the results.
 */
#include "appconfigcatalogue.h"

#include "cataloguetable.h"

#include <array>

namespace kestrova {

namespace {

using K = OptionKind;

// Clients have read the whole file the same way since before 7.20, the
// oldest series the catalogue knows, up to the development version.
using catalogue_table::Entry;

// A row gives section, name, kind, default and description. The section must spell the path of the
// parent structure exactly, as "app.gpu_versions" does for the row gpu_versions in "app"; a
// misspelt one still compiles, but its row is not found under the section meant.
constexpr std::array kEntries = {
    Entry("", "app", K::StructureList, "", "Settings for one application of the project, named by its short name."),
    Entry("", "app_version", K::StructureList, "",
          "Settings for the versions of one application with one plan class."),
    Entry("", "project_max_concurrent", K::Integer, "0",
          "The most tasks of the project that run at once; 0 or less for no limit."),
    Entry("", "report_results_immediately", K::Flag, "0", "Reports each finished task of the project at once."),

    Entry("app", "name", K::Text, "", "The application's short name, as the project's scheduler names it."),
    Entry("app", "max_concurrent", K::Integer, "0", "The most tasks of the application that run at once; 0 for no limit."),
    Entry("app", "gpu_versions", K::Structure, "", "The shares of a GPU and a CPU that each GPU task takes."),
    Entry("app", "fraction_done_exact", K::Flag, "0",
          "Estimates the time left from the fraction done that the application reports."),
    Entry("app", "report_results_immediately", K::Flag, "0", "Reports each finished task of the application at once."),

    Entry("app.gpu_versions", "gpu_usage", K::Real, "0",
          "The share of a GPU each task takes, above 0 and usually at most 1 (0.5: two tasks on one GPU)."),
    Entry("app.gpu_versions", "cpu_usage", K::Real, "0",
          "The share of a CPU each GPU task takes, 0 or more; counts only together with gpu_usage."),

    Entry("app_version", "app_name", K::Text, "", "The application's short name."),
    Entry("app_version", "plan_class", K::Text, "", "The plan class of the versions meant; empty for those without one."),
    Entry("app_version", "cmdline", K::Text, "", "Command-line arguments given to each task of these versions."),
    Entry("app_version", "avg_ncpus", K::Real, "0", "The CPUs each task of these versions takes; 0 for the version's own."),
    Entry("app_version", "ngpus", K::Real, "0", "The GPUs each task of these versions takes; 0 for the version's own."),
};

} // namespace

std::span<const CatalogueEntry> AppConfigEntries()
{
    return kEntries;
}

const CatalogueEntry* FindAppConfigOption(std::string_view section, std::string_view name)
{
    for (const CatalogueEntry& entry : kEntries) {
        // Both must match, because a name can stand in two sections: report_results_immediately is
        // a child of the root and of app.
        if (entry.section == section && entry.name == name)
            return &entry;
    }
    return nullptr;
}

std::vector<const CatalogueEntry*> AppConfigSectionOptions(std::string_view section)
{
    // A section without rows gives an empty vector, not an error.
    std::vector<const CatalogueEntry*> out;
    for (const CatalogueEntry& entry : kEntries) {
        if (entry.section == section)
            out.push_back(&entry);
    }
    return out;
}

} // namespace kestrova
