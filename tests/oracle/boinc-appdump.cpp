// boinc-appdump FILE: prints what BOINC's 7.20 client reads from FILE as a
// project's app_config.xml (APP_CONFIGS::parse_file, from Debian's
// libboinc), one value a line, then the messages it gives the event log.
// The form is that of kestrova's DumpReading, so that the two compare as
// texts. Exit status 0 when the client read the file to its end tag, 1 when
// it stopped at a fault (what it read before is printed all the same), 2
// when FILE cannot be opened.
#include "appconfig/dumpformat.h"

#include <boinc/cc_config.h>

#include <cstdio>
#include <string>

using kestrova::dump::Escaped;
using kestrova::dump::Real;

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
    APP_CONFIGS configs;
    configs.clear();
    MSG_VEC messages;
    LOG_FLAGS flags;
    flags.init();
    const int result = configs.parse_file(file, messages, flags);
    std::fclose(file);

    std::string out = "parsed " + std::to_string(result == 0 ? 1 : 0) + "\n";
    out += "project_max_concurrent " + std::to_string(configs.project_max_concurrent) + "\n";
    out += "project_has_mc " + std::to_string(configs.project_has_mc ? 1 : 0) + "\n";
    out += "project_min_mc " + std::to_string(configs.project_min_mc) + "\n";
    out += "report_results_immediately " + std::to_string(configs.report_results_immediately ? 1 : 0) + "\n";
    for (const APP_CONFIG& a : configs.app_configs)
        out += "app name=" + Escaped(a.name) + " max_concurrent=" + std::to_string(a.max_concurrent)
             + " gpu_usage=" + Real(a.gpu_gpu_usage) + " cpu_usage=" + Real(a.gpu_cpu_usage)
             + " fraction_done_exact=" + std::to_string(a.fraction_done_exact ? 1 : 0)
             + " report_results_immediately=" + std::to_string(a.report_results_immediately ? 1 : 0) + "\n";
    for (const APP_VERSION_CONFIG& v : configs.app_version_configs)
        out += "app_version app_name=" + Escaped(v.app_name) + " plan_class=" + Escaped(v.plan_class)
             + " cmdline=" + Escaped(v.cmdline) + " avg_ncpus=" + Real(v.avg_ncpus) + " ngpus=" + Real(v.ngpus)
             + "\n";
    for (const std::string& m : messages)
        out += "message " + Escaped(m) + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return result == 0 ? 0 : 1;
}
