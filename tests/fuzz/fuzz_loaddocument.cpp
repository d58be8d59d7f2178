// Any bytes as a configuration file: the load ends in success or in one of
// its two failure messages, and whatever loaded can be written and read
// back, what no page edits unchanged. The sanitizers catch the rest.
#include "support/pagefixture.h"

#include "document/configdocument.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace kestrova;

namespace {

// Stops the run with both texts, so that a finding says what differed.
[[noreturn]] void Differ(const char* what, const std::string& first, const std::string& second)
{
    std::fprintf(stderr, "==DIFFER: %s\n--- first\n%s\n--- second\n%s\n", what, first.c_str(), second.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    test::BoundPageSet pages;
    test::MessageLog log;

    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool loaded = ParseDocument(content, QStringLiteral("fuzz.xml"), pages.List(), pages.kept, log.Owner());
    if (log.messages.size() != 1)
        std::abort();
    const QString& message = log.messages.first().text;
    const bool expected = loaded ? message == QStringLiteral("fuzz.xml has been loaded successfully.")
                                 : message == QStringLiteral("Failed to load fuzz.xml!")
                                       || message == QStringLiteral("Syntax error in cc_config.xml!")
                                       || message.startsWith(QStringLiteral("Failed to load fuzz.xml: nested too deeply"));
    if (!expected)
        std::abort();
    if (!loaded)
        return 0;

    // What no page edits comes back from the saved file unchanged: written
    // with pages at their defaults, the input's kept content and the saved
    // file's give the same bytes.
    const std::string saved = RenderDocument(pages.List(), pages.kept);
    test::BoundPageSet reread;
    if (!ParseDocument(QByteArray::fromStdString(saved), QStringLiteral("saved.xml"), reread.List(), reread.kept,
                       log.Owner()))
        Differ("the saved file does not load", saved, std::string());
    const test::BoundPageSet defaults;
    const std::string kept = RenderDocument(defaults.List(), pages.kept);
    const std::string keptAgain = RenderDocument(defaults.List(), reread.kept);
    if (keptAgain != kept)
        Differ("the kept content changed on the way through a saved file", kept, keptAgain);

    // From the first save on, save, load, save gives the same bytes. (The
    // first save itself may change what the pages show: a text field
    // splits its values at commas but keeps only its first element on
    // load, and TinyXML trims the blanks a value was written with.)
    const std::string second = RenderDocument(reread.List(), reread.kept);
    test::BoundPageSet third;
    if (!ParseDocument(QByteArray::fromStdString(second), QStringLiteral("second.xml"), third.List(), third.kept,
                       log.Owner()))
        Differ("the second save does not load", second, std::string());
    const std::string again = RenderDocument(third.List(), third.kept);
    if (again != second)
        Differ("save, load, save changed a saved file", second, again);
    return 0;
}
