#pragma once

// Every element the BOINC client reads from cc_config.xml, in one table:
// what it is, its default, which client versions read it and whether a
// re-read applies it. The pages' rows and tool tips, the check of a file
// and the command-line front end all take their names from here.

#include "version.h"

#include "document/pagetemplate.h"

#include <QString>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

enum class OptionKind {
    Flag,           // on with <x/> or a non-zero number
    Integer,        // a C integer literal: 010 is 8, 0x10 is 16
    Real,           // a C floating-point literal
    Text,
    TextList,       // repeated: each element adds one text
    IntegerList,    // repeated: each element adds one number
    Structure,      // child elements of its own
    StructureList,  // repeated structure
};

// What clients after the last one that used an element do with it.
enum class Retired {
    NotRead,         // they report it as an unrecognised tag
    ReadAndIgnored,  // they read it without a word and do nothing with it
};

struct CatalogueEntry
{
    // Where the element stands, as a path of element names below
    // cc_config: "" for the two sections themselves, "log_flags",
    // "options", "options.proxy_info", "options.exclude_gpu" and so on.
    std::string_view section;
    std::string_view name;
    OptionKind kind = OptionKind::Flag;
    // The client's value when the element is absent, as it would be
    // written in the file ("0" or "1" for a flag); empty for none.
    std::string_view defaultValue;
    // The first client version that reads the element. OldestKnownVersion's
    // series for what clients read before that (older ones were not
    // examined); 0.0.0 for elements retired before it.
    ClientVersion since;
    // The last version that acts on it; none while clients still do.
    std::optional<ClientVersion> lastUsed;
    Retired retired = Retired::NotRead;
    // Whether only a starting client applies it: a re-read does not.
    bool startOnly = false;
    // A list the client empties at the start of each options section, so
    // that only the last section's elements count.
    bool perSection = false;
    // The element this one is another name of, in the same section.
    std::string_view aliasOf;
    // One line, for tool tips and listings.
    std::string_view description;

    // Whether a client of `version` reads the element without complaint
    // (it may still ignore it: see UsedBy).
    bool ReadBy(const ClientVersion& version) const;
    // Whether a client of `version` reads the element and acts on it.
    bool UsedBy(const ClientVersion& version) const;
    bool IsRepeated() const;
    bool IsStructure() const;
    // "options.exclude_gpu"; the path of its children for a structure.
    QString Path() const;
};

// "options" and "ncpus" make "options.ncpus"; an empty parent, the name.
std::string JoinPath(std::string_view parent, std::string_view name);

// How a section's reader treats what it does not know.
enum class UnknownReport {
    EventLog,        // "Unrecognized tag in cc_config.xml", content skipped
    StandardError,   // a line on the client's standard error, content skipped
    Silent,          // nothing said; the reader goes on inside the element
};

// A structure whose children the catalogue lists. A structure entry
// without a section here (coproc_opencl) is read by the client as a
// whole and not looked into.
struct CatalogueSection
{
    std::string_view path;
    UnknownReport unknown;
};

// A GPU type an exclusion may name; the client compares it with case.
struct GpuType
{
    std::string_view name;
    ClientVersion since;
    std::string_view description;
};

// Every entry, structures before their children, each structure's
// children in the order the client's reader lists them (the order to
// write them in).
std::span<const CatalogueEntry> CatalogueEntries();
std::span<const CatalogueSection> CatalogueSections();
std::span<const GpuType> GpuTypes();

// The entry of `name` in `section`, exact and case-sensitive; null when
// the catalogue has none.
const CatalogueEntry* FindOption(std::string_view section, std::string_view name);
// The entries of a section in table order.
std::vector<const CatalogueEntry*> SectionOptions(std::string_view section);
const CatalogueSection* FindSection(std::string_view path);
// The section of a structure's children; null for other kinds and for a
// structure read as a whole.
const CatalogueSection* ChildSection(const CatalogueEntry& entry);

// "flag", "integer", "repeated text" ...
QString KindName(OptionKind kind);

// The entry's description with notes on the versions that read it and
// on when it takes effect, e.g. "... Read by clients since 8.2.5; older
// ones ignore it. Takes effect when the client starts."
QString OptionToolTip(const CatalogueEntry& entry);
// What a page control shows as its tool tip: its own, else the
// OptionToolTip of the element it shows; empty when it has neither.
QString ControlToolTip(const PageTemplate& pageTemplate, const ControlSpec& control);

} // namespace kestrova
