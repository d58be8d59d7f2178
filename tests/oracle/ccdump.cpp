#include "ccdump.h"

#include <boinc/cc_config.h>
#include <boinc/coproc.h>
#include <boinc/miofile.h>
#include <boinc/parse.h>

#include <memory>
#include <vector>

namespace kestrova::test {

namespace {

// The lists the library's options reader clears at the start of a call.
struct OptionLists
{
    std::vector<std::string> altPlatforms, exclusiveApps, exclusiveGpuApps, ignoreTty;
    std::vector<int> ignoreGpu[NPROC_TYPES];
    std::vector<EXCLUDE_GPU> excludeGpus;

    explicit OptionLists(const CC_CONFIG& c)
        : altPlatforms(c.alt_platforms), exclusiveApps(c.exclusive_apps), exclusiveGpuApps(c.exclusive_gpu_apps),
          ignoreTty(c.ignore_tty), excludeGpus(c.exclude_gpus)
    {
        for (int i = 0; i < NPROC_TYPES; ++i)
            ignoreGpu[i] = c.ignore_gpu_instance[i];
    }
};

template <typename T>
void PutBefore(std::vector<T>& list, const std::vector<T>& earlier)
{
    list.insert(list.begin(), earlier.begin(), earlier.end());
}

// One <options> section as the client reads it. Its reader
// (CC_CONFIG::parse_options_client) is the library's parse_options but
// for two things: it keeps the GPU exclusions of earlier sections, and it
// passes over an exclusion or a coprocessor it cannot parse and reads on,
// where the library's returns. So the library's reader is called again
// from where it stopped, with what the section had read so far.
void ReadOptions(CC_CONFIG& config, XML_PARSER& xp, FILE* file)
{
    const std::vector<EXCLUDE_GPU> earlierSections = config.exclude_gpus;
    bool first = true;
    for (;;) {
        const OptionLists before(config);
        const long at = std::ftell(file);
        const int result = config.parse_options(xp);
        if (!first) {
            PutBefore(config.alt_platforms, before.altPlatforms);
            PutBefore(config.exclusive_apps, before.exclusiveApps);
            PutBefore(config.exclusive_gpu_apps, before.exclusiveGpuApps);
            PutBefore(config.ignore_tty, before.ignoreTty);
            for (int i = 0; i < NPROC_TYPES; ++i)
                PutBefore(config.ignore_gpu_instance[i], before.ignoreGpu[i]);
            PutBefore(config.exclude_gpus, before.excludeGpus);
        }
        first = false;
        if (result == 0 || std::feof(file) || std::ftell(file) == at)
            break;
    }
    PutBefore(config.exclude_gpus, earlierSections);
}

// What CC_CONFIG::write leaves out of what the client reads, put where a
// reader of the dump finds it: device_name among the options, non_gpu in
// each coprocessor (the write lists them in the order of config_coprocs).
void AddUnwritten(const CC_CONFIG& config, std::string& dump)
{
    const std::string coprocEnd = "        </coproc>\n";
    std::size_t at = 0;
    for (int k = 1; k < config.config_coprocs.n_rsc; ++k) {
        const COPROC& coproc = config.config_coprocs.coprocs[k];
        if (!coproc.specified_in_config)
            continue;
        at = dump.find(coprocEnd, at);
        if (at == std::string::npos)
            break;
        const std::string line = std::string("            <non_gpu>") + (coproc.non_gpu ? "1" : "0") + "</non_gpu>\n";
        dump.insert(at, line);
        at += line.size() + coprocEnd.size();
    }
    const std::string optionsEnd = "    </options>\n</cc_config>\n";
    const std::size_t end = dump.rfind(optionsEnd);
    if (end != std::string::npos)
        dump.insert(end, "        <device_name>" + config.device_name + "</device_name>\n");
}

} // namespace

BoincReading ReadAsBoinc(FILE* file)
{
    // 75 KB with its coprocessor tables: not for the stack.
    const auto config = std::make_unique<CC_CONFIG>();
    config->defaults();
    LOG_FLAGS flags;
    flags.init();

    BoincReading reading;
    MIOFILE in;
    in.init_file(file);
    XML_PARSER xp(&in);
    if (xp.parse_start("cc_config")) {
        while (!xp.get_tag()) {
            if (!xp.is_tag)
                continue;
            if (xp.match_tag("/cc_config")) {
                reading.parsed = true;
                break;
            }
            if (xp.match_tag("log_flags")) {
                flags.parse(xp);
                continue;
            }
            if (xp.match_tag("options")) {
                ReadOptions(*config, xp, file);
                continue;
            }
            if (xp.match_tag("options/") || xp.match_tag("log_flags/"))
                continue;
            xp.skip_unexpected(false, "CC_CONFIG.parse");
        }
    }

    // The client bounds a coprocessor's count when it takes the table
    // (COPROCS::bound_counts); the write reads that many device numbers.
    for (int k = 1; k < config->config_coprocs.n_rsc; ++k) {
        int& count = config->config_coprocs.coprocs[k].count;
        if (count > MAX_COPROC_INSTANCES)
            count = MAX_COPROC_INSTANCES;
    }

    char* buffer = nullptr;
    std::size_t size = 0;
    FILE* memory = open_memstream(&buffer, &size);
    if (!memory)
        return reading;
    MIOFILE out;
    out.init_file(memory);
    config->write(out, flags);
    std::fclose(memory);
    reading.dump.assign(buffer, size);
    std::free(buffer);
    AddUnwritten(*config, reading.dump);
    return reading;
}

BoincReading ReadAsBoinc(std::string_view bytes)
{
    // fmemopen takes no empty buffer; a file without a byte is one without
    // a start tag.
    static char none[] = " ";
    FILE* file = bytes.empty() ? fmemopen(none, 1, "r")
                               : fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
    if (!file)
        return {};
    BoincReading reading = ReadAsBoinc(file);
    std::fclose(file);
    return reading;
}

} // namespace kestrova::test
