// Any bytes as a configuration file: the load ends in success or in one of
// its two failure messages, and whatever loaded can be written and read
// back. The sanitizers catch the rest.
#include "support/pagefixture.h"

#include "document/configdocument.h"

#include <cstdlib>
#include <string>

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    test::BoundPageSet pages;
    test::MessageLog log;

    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool loaded = ParseDocument(content, QStringLiteral("fuzz.xml"), pages.List(), log.Owner());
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

    const std::string written = RenderDocument(pages.List());
    test::BoundPageSet reread;
    if (!ParseDocument(QByteArray::fromStdString(written), QStringLiteral("again.xml"), reread.List(), log.Owner()))
        std::abort();
    return 0;
}
