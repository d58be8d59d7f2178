#pragma once

// What a BOINC client of a given version will make of a cc_config.xml:
// the file is read the way that client reads it, and every element it will
// not read, every value it will ignore or that harms it, and every option
// that needs a restart of the client is reported, each with what to do.

#include "version.h"

#include <QString>

#include <string_view>
#include <vector>

namespace kestrova {

enum class Severity {
    Ignored,         // the client will not read it or will not act on it
    Harmful,         // the client acts against the intent, loses more, or may crash
    RestartNeeded,   // read, but applied only when the client starts
    Info,            // worth knowing; nothing is lost
};

struct Finding
{
    // Where: "cc_config" for the document, otherwise a path of element
    // names below it, repeated elements numbered from 1 in file order:
    // "options.exclude_gpu[2].device_num", "log_flags.task".
    QString element;
    Severity severity = Severity::Info;
    // What the client does with it and what to do about it.
    QString message;
    // The line (from 1) where the element begins; 0 when none applies.
    int line = 0;

    friend bool operator==(const Finding&, const Finding&) = default;
};

// Checks `text`, the bytes of a configuration file as the client would
// read them (any text: it need not be well-formed), for a client of
// `version`. Findings come in the order of their lines; those about the
// version itself come first.
std::vector<Finding> CheckConfiguration(std::string_view text, const ClientVersion& version);

// Findings about a text made from the file `text` (the text a save of it
// writes) given the lines of their elements in `text` instead: the last
// occurrence of a single element (the one the client keeps), the numbered
// occurrence of a repeated one (counted through every section of its
// name), and for an element the file lacks, that of its nearest ancestor
// the file has. A finding without a line keeps none; all keep none when
// `text` is no well-formed XML.
void PlaceFindingsIn(std::string_view text, std::vector<Finding>& findings);

// "ignored", "harmful", "restart needed", "info".
QString SeverityName(Severity severity);

// Whether the client will not read something in the file, or will be
// harmed by it: an Ignored or a Harmful finding. Options that wait for a
// restart and notes are not problems.
bool HasProblems(const std::vector<Finding>& findings);

// One line about the findings for a client of `version`, the worst kind
// first: "1 harmful element, 3 elements a 7.20 client will ignore,
// 2 options that need a client restart, 1 note", or "Nothing to report
// for a 7.20 client." when there are none.
QString SummarizeFindings(const std::vector<Finding>& findings, const ClientVersion& version);

} // namespace kestrova
