#pragma once

// How a reading of app_config.xml is written one value a line, by
// DumpReading and by the test suite's dump of BOINC's own reading, so that
// the two compare as texts: control bytes and backslashes as \xNN, reals
// with all their digits. No Qt, for the programs linked with BOINC's
// library.

#include <cstdio>
#include <string>
#include <string_view>

namespace kestrova::dump {

inline std::string Escaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '\\') {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", byte);
            out += buffer;
        } else {
            out += c;
        }
    }
    return out;
}

inline std::string Real(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

} // namespace kestrova::dump
