#pragma once

// What the BOINC client makes of a project's app_config.xml, step for step
// as its reader (APP_CONFIGS::parse and the readers of app and
// app_version) takes the file: over the client's own XML reader, so that
// broken files read as the client reads them. A save is judged by it: a
// file and its rewrite must read alike.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

struct AppReading
{
    std::string name;
    int maxConcurrent = 0;
    double gpuUsage = 0;   // 0: the versions' own share
    double cpuUsage = 0;
    bool fractionDoneExact = false;
    bool reportResultsImmediately = false;
    int line = 0;          // of its <app>
    std::map<std::string, int> lines;   // of the element that set a value, by field path
};

struct AppVersionReading
{
    std::string appName;
    std::string planClass;
    std::string cmdline;
    double avgNcpus = 0;   // 0: the version's own
    double ngpus = 0;
    int line = 0;
    std::map<std::string, int> lines;
};

// A message the reader gives the event log, with the line it stood on.
struct ReaderMessage
{
    int line = 0;
    std::string text;
};

struct AppConfigReading
{
    // The reader reached </app_config>; when not, the client applies
    // nothing of the file (and keeps what it read before the fault).
    bool parsed = false;
    std::vector<AppReading> apps;
    std::vector<AppVersionReading> versions;
    int projectMaxConcurrent = 0;
    bool projectHasMaxConcurrent = false;   // a limit of the project or of an app
    int projectMinMaxConcurrent = 0;        // the smallest of those
    bool reportResultsImmediately = false;
    std::map<std::string, int> lines;   // of the project values that were set
    std::vector<ReaderMessage> messages;
    // What the reader passed over without a word: elements it does not
    // know inside an app, app_version or gpu_versions ("app.foo"), and
    // values it could not read.
    std::vector<ReaderMessage> skipped;
};

// Reads `text` (any bytes) as the client reads a project's app_config.xml.
AppConfigReading ReadAppConfigAsClient(std::string_view text);

// The reading as text, one value a line, bytes below 0x20, 0x7f and '\'
// as \xNN: the form the test oracle prints BOINC's own reading in.
// Messages are left out unless `withMessages`.
std::string DumpReading(const AppConfigReading& reading, bool withMessages = true);

} // namespace kestrova
