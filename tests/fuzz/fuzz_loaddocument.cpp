// Any bytes as a configuration file: the load ends in success or in one of
// its two failure messages, and whatever loaded can be written and read
// back, what no page edits unchanged, the same bytes from the first save
// on. What BOINC's own reader (tests/oracle) reads to its end, it reads
// to the end from the save too, and alike, but for the options the load
// reports. Our printer prints any tree as TinyXML's does. The sanitizers
// catch the rest.
#include "support/dumpdiff.h"
#include "support/pagefixture.h"

#include "ccdump.h"
#include "catalogue/clientxml.h"
#include "document/clientvalue.h"
#include "document/configdocument.h"
#include "document/xmltext.h"

#include <tinyxml.h>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

using namespace kestrova;

namespace {

// Stops the run with both texts, so that a finding says what differed.
[[noreturn]] void Differ(const char* what, const std::string& first, const std::string& second)
{
    std::fprintf(stderr, "==DIFFER: %s\n--- first\n%s\n--- second\n%s\n", what, first.c_str(), second.c_str());
    std::abort();
}

// BOINC's reading of `text`, without the notes its reader writes to
// standard error for every element it does not know.
test::BoincReading QuietlyReadAsBoinc(std::string_view text)
{
    static const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    static const int standardError = dup(STDERR_FILENO);
    std::fflush(stderr);
    dup2(null, STDERR_FILENO);
    // BOINC's reader skips an unknown element by calling itself for each
    // one nested in it: on a thread with room for the deepest nesting an
    // input of the fuzzer's size can hold, under the sanitizers too.
    struct Job
    {
        std::string_view text;
        test::BoincReading reading;
    } job{text, {}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 512u << 20);
    pthread_t thread;
    const auto run = [](void* data) -> void* {
        auto* job = static_cast<Job*>(data);
        job->reading = test::ReadAsBoinc(job->text);
        return nullptr;
    };
    if (pthread_create(&thread, &attributes, run, &job) != 0)
        std::abort();
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    std::fflush(stderr);
    dup2(standardError, STDERR_FILENO);
    return job.reading;
}

// A coprocessor count above the client's 64 instances: BOINC's reader
// clears `count` entries of its 64-entry tables at </coproc>
// (COPROC::clear_usage) and writes past them, so what it reads from such a
// file is undefined; the client runs the same code. The check calls such a
// count harmful. Any <count> whose leading number is above 64 counts here.
bool CountBeyondTables(std::string_view text)
{
    constexpr std::string_view open = "<count>";
    for (std::size_t at = text.find(open); at != std::string_view::npos; at = text.find(open, at + 1)) {
        const std::size_t start = at + open.size();
        const std::string_view value = text.substr(start, text.find('<', start) - start);
        if (ReadCInteger(value).value > kMaxCoprocInstances)
            return true;
    }
    return false;
}

std::string Listed(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + "\n";
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    test::BoundPageSet pages;
    test::MessageLog log;

    // Our printer writes any tree as TinyXML's own printer does.
    {
        TiXmlDocument document;
        if (ParseText(document, std::string_view(reinterpret_cast<const char*>(data), size))) {
            TiXmlPrinter theirs;
            theirs.SetIndent("    ");
            theirs.SetLineBreak("\n");
            document.Accept(&theirs);
            CXmlPrinter ours;
            const TiXmlNode* const top[] = {&document};
            const std::string printed = ours.Print(top);
            if (printed != theirs.Str())
                Differ("our printer and TinyXML's print a tree differently", theirs.Str(), printed);
        }
    }

    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool loaded = ParseDocument(content, QStringLiteral("fuzz.xml"), pages.List(), pages.kept, log.Owner());
    if (log.messages.size() != 1)
        std::abort();
    // A failure names what failed, then why on the lines below.
    const QString& message = log.messages.first().text;
    const QString first = message.section(u'\n', 0, 0);
    const bool reason = message.contains(u'\n') && !message.section(u'\n', 1).isEmpty();
    const bool expected = loaded ? message == QStringLiteral("fuzz.xml has been loaded successfully.")
                                 : ((first == QStringLiteral("Failed to load fuzz.xml!")
                                     || first == QStringLiteral("Syntax error in cc_config.xml!")) && reason)
                                       || message.startsWith(QStringLiteral("Failed to load fuzz.xml: nested too deeply"))
                                       || message.startsWith(QStringLiteral("Failed to load fuzz.xml: more than "));
    if (!expected)
        std::abort();
    if (!loaded)
        return 0;

    // What no page edits comes back from the saved file unchanged: written
    // with pages at their defaults, the input's kept content and the saved
    // file's give the same bytes.
    const std::string saved = RenderDocument(pages.List(), pages.kept);
    // A page that refuses to be saved (a GPU row the client would misread)
    // stops every save: the window and set write nothing, show prints
    // nothing. There is no saved file to hold to the properties below.
    for (const COptionPage* page : pages.List()) {
        if (page->Stop())
            return 0;
    }
    test::BoundPageSet reread;
    if (!ParseDocument(QByteArray::fromStdString(saved), QStringLiteral("saved.xml"), reread.List(), reread.kept,
                       log.Owner()))
        Differ("the saved file does not load", saved, std::string());
    const test::BoundPageSet defaults;
    const std::string kept = RenderDocument(defaults.List(), pages.kept);
    const std::string keptAgain = RenderDocument(defaults.List(), reread.kept);
    if (keptAgain != kept)
        Differ("the kept content changed on the way through a saved file", kept, keptAgain);

    // Save, load, save gives the same bytes from the first load on.
    const std::string second = RenderDocument(reread.List(), reread.kept);
    if (second != saved)
        Differ("a save of the saved file differs from it", saved, second);

    // A file the client reads to its end: it reads the save to its end too,
    // and alike, but for exactly the options the load reports.
    // Not for a text holding a NUL byte: the client reads its file with
    // fgetc, and a NUL ends the one loop that meets it. Which loop that is
    // the library's reader cannot tell us: it returns from an options
    // section at a coprocessor or an exclusion it cannot parse, where the
    // client reads on, so the oracle calls it again from there, and then
    // also reads on behind a NUL at which the client leaves the section.
    // The reading's own tests hold those cases.
    const std::string_view original(reinterpret_cast<const char*>(data), size);
    // Nor for one whose coprocessor count makes BOINC's reader write past
    // its tables.
    const test::BoincReading before = original.find('\0') == std::string_view::npos && !CountBeyondTables(original)
                                         ? QuietlyReadAsBoinc(original)
                                         : test::BoincReading{};
    if (before.parsed) {
        const test::BoincReading after = QuietlyReadAsBoinc(saved);
        if (!after.parsed)
            Differ("BOINC's reader stops before the end of the save", saved, after.dump);
        const std::vector<std::string> differing = test::DumpDifferences(before.dump, after.dump);
        const std::set<std::string> changed(differing.begin(), differing.end());
        std::set<std::string> reported;
        for (const ReadingChange& change : ChangesOnSave(original, pages.List(), pages.kept))
            reported.insert(change.element);
        if (reported != changed)
            Differ("the load reports other options than a save changes for the client",
                   "reported:\n" + Listed(reported) + "saved:\n" + saved,
                   "changed:\n" + Listed(changed) + test::DescribeDumpDifferences(before.dump, after.dump));
    }

    // From the first save on, save, load, save gives the same bytes.
    test::BoundPageSet third;
    if (!ParseDocument(QByteArray::fromStdString(second), QStringLiteral("second.xml"), third.List(), third.kept,
                       log.Owner()))
        Differ("the second save does not load", second, std::string());
    const std::string again = RenderDocument(third.List(), third.kept);
    if (again != second)
        Differ("save, load, save changed a saved file", second, again);
    return 0;
}
