// boinc-ccdump FILE: prints what BOINC's 7.20 client reads from FILE as
// its cc_config.xml, every option in the form CC_CONFIG::write gives it.
// Exit status 0 when the client read the file to its end tag, 1 when it
// stopped at a fault (what it read before is printed all the same), 2
// when FILE cannot be opened.
#include "ccdump.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    FILE* file = std::fopen(argv[1], "rb");
    if (!file) {
        std::perror(argv[1]);
        return 2;
    }
    const kestrova::test::BoincReading reading = kestrova::test::ReadAsBoinc(file);
    std::fclose(file);
    std::fwrite(reading.dump.data(), 1, reading.dump.size(), stdout);
    return reading.parsed ? 0 : 1;
}
