// Any bytes as a configuration file: the load ends in success or in one of
// its two failure messages, and whatever loaded can be written and read
// back. The sanitizers catch the rest.
#include "support/pagefixture.h"

#include "document/configdocument.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    test::BoundPageSet pages;
    test::MessageLog log;

    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    const bool loaded = LoadDocumentFrom(size ? file : nullptr, QStringLiteral("fuzz.xml"), pages.List(), log.Owner());
    if (file)
        std::fclose(file);
    if (log.messages.size() != 1)
        std::abort();
    const QString& message = log.messages.first().text;
    const bool expected = loaded ? message == QStringLiteral("fuzz.xml has been loaded successfully.")
                                 : message == QStringLiteral("Failed to load fuzz.xml!")
                                       || message == QStringLiteral("Syntax error in cc_config.xml!");
    if (!expected)
        std::abort();
    if (!loaded)
        return 0;

    std::string written = RenderDocument(pages.List());
    std::FILE* again = fmemopen(written.data(), written.size(), "rb");
    test::BoundPageSet reread;
    const bool reloaded = LoadDocumentFrom(again, QStringLiteral("again.xml"), reread.List(), log.Owner());
    std::fclose(again);
    if (!reloaded)
        std::abort();
    return 0;
}
