#pragma once

// BOINC's own reading of a cc_config.xml, through Debian's libboinc: the
// 7.20 client's reader (client/log_flags.cpp, CC_CONFIG::parse_client)
// over the library's section readers, printed by CC_CONFIG::write. Two
// files the client reads alike give the same dump, so comparing dumps
// says what a rewrite of a file changes for the client.

#include <cstdio>
#include <string>
#include <string_view>

namespace kestrova::test {

struct BoincReading
{
    // The client found the start tag and read up to </cc_config>; when
    // not, it keeps what it read before the fault.
    bool parsed = false;
    // CC_CONFIG::write of what it read: every option, defaults included,
    // and the two it reads but does not write (device_name, a
    // coprocessor's non_gpu), in the same form.
    std::string dump;
};

// Reads `file` from where it stands to its end.
BoincReading ReadAsBoinc(FILE* file);
// The same over bytes in memory, NUL bytes included as the client reads
// them from a file.
BoincReading ReadAsBoinc(std::string_view bytes);

} // namespace kestrova::test
