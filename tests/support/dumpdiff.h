#pragma once

// Reading two dumps of BOINC's reading of a file (tests/oracle, the form
// CC_CONFIG::write prints) as the options they hold, named as the
// catalogue names them: "log_flags.task", "options.ncpus",
// "options.proxy_info.http_server_name"; a list ("options.alt_platform",
// "options.ignore_ati_dev") and a structure ("options.exclude_gpu",
// "options.coproc") are each one option holding all its elements.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::test {

// Each option of a dump with its values in the dump's order; a switch
// written as <name/> holds "1", one left out is absent.
using DumpOptions = std::map<std::string, std::vector<std::string>>;
DumpOptions ReadDump(std::string_view dump);

// The options whose values differ between two dumps, sorted.
std::vector<std::string> DumpDifferences(std::string_view before, std::string_view after);

// The same, one line each with its values before and after, to say why a
// check failed: "options.ncpus: 8 -> 10".
std::string DescribeDumpDifferences(std::string_view before, std::string_view after);

} // namespace kestrova::test
