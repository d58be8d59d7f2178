#pragma once

// What the BOINC client makes of a whole cc_config.xml: every option's
// value once the client has read the file, as its own reader arrives at
// it (sections read one after the other, lists cleared where the client
// clears them, the last of a repeated single value winning, numbers read
// as C literals). Two readings compare option by option, which is how a
// load tells what a save would change in what the client runs.

#include "check.h"

#include <QString>

#include <future>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// One option as the client holds it after reading a file.
struct ReadOption
{
    // "log_flags.task", "options.ncpus", "options.proxy_info.http_server_name";
    // a list or a repeated structure is one option: "options.alt_platform",
    // "options.exclude_gpu", "options.coproc".
    std::string element;
    // The value in a normal form: a flag "0" or "1", an integer in decimal,
    // a real in its shortest form, a text as read, a list its values one a
    // line, a structure its fields "name=value" separated by blanks. Equal
    // texts are equal values.
    std::string value;
    // The line (from 1) of the element that last set the value; 0 when the
    // value is the client's default.
    int line = 0;
};

// Every option the newest client the catalogue knows reads, in catalogue
// order, with its value after reading `text` (any bytes: a file the client
// cannot read leaves every option at its default).
std::vector<ReadOption> ReadAsClient(std::string_view text);

// An option whose value differs between two readings.
struct ReadingChange
{
    std::string element;
    int line = 0;          // where the first text sets it; 0 for a default
    std::string before;    // its value in the first text (normal form)
    std::string after;     // its value in the second
};

// The options the client would read differently from `after` than from
// `before`, in the order of their lines in `before` (defaults first).
std::vector<ReadingChange> CompareReadings(std::string_view before, std::string_view after);
// The same, with the first text's reading at hand, or both.
std::vector<ReadingChange> CompareReadings(const std::vector<ReadOption>& before, std::string_view after);
std::vector<ReadingChange> CompareReadings(const std::vector<ReadOption>& before,
                                           const std::vector<ReadOption>& after);

// ReadAsClient(text), begun at once on a thread of its own for a large
// text, so that a load reads the file as the client while it parses it;
// read on the first get() for a small one. `text` must outlive it.
std::future<std::vector<ReadOption>> StartReadingAsClient(std::string_view text);

// "line 3: options.ncpus: the client reads "8" now; after a save it reads "10""
QString DescribeChange(const ReadingChange& change);

// The same as a finding of the check of the text a save writes: harmful,
// since the save changes what the client does.
Finding SaveChangeFinding(const ReadingChange& change);

} // namespace kestrova
