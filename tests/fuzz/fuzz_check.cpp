// Any bytes as a configuration file, checked for every client version the
// catalogue knows: the check ends, each finding names an element and says
// something, and the findings come in line order within the text. The
// sanitizers catch the rest.
#include "catalogue/check.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int lines = 1 + int(std::count(text.begin(), text.end(), '\n'));
    for (const ClientVersion& version : KnownVersions()) {
        const std::vector<Finding> findings = CheckConfiguration(text, version);
        int previous = 0;
        for (const Finding& finding : findings) {
            if (finding.element.isEmpty() || finding.message.isEmpty())
                std::abort();
            if (finding.line < previous || finding.line > lines)
                std::abort();
            previous = finding.line;
        }
    }
    return 0;
}
