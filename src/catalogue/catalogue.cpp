/*
 * Holds the catalogue of the client's configuration elements as constant tables and answers
 * lookups in them. Each row is built at compile time by small wrappers that take an entry, set a
 * property and pass it on. FindOption goes through a hash index built on first use, while the
 * other lookups scan the tables; all hand out spans or pointers into static data that stay valid
 * as long as the program runs. Rows, sections and children are tied together only by dotted paths,
 * so their spelling must agree. The functions at the end turn entries into names and tooltips for
 * display.
 */
#include "catalogue.h"
#include "cataloguetable.h"

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <unordered_map>

namespace kestrova {

namespace {

using K = OptionKind;

using catalogue_table::Entry;
using catalogue_table::kBaseline;

// The description comes before the default here, the reverse of Opt. Both are strings, so swapping
// them still compiles and puts the description where the default belongs.
constexpr CatalogueEntry Log(std::string_view name, std::string_view description, std::string_view defaultValue = "0")
{
    return Entry("log_flags", name, K::Flag, defaultValue, description);
}

// Defaults are given as text for every kind, numbers included: "300" for http_transfer_timeout,
// "-1" for ncpus, and an empty string where there is no value to name.
constexpr CatalogueEntry Opt(std::string_view name, OptionKind kind, std::string_view defaultValue,
                             std::string_view description)
{
    return Entry("options", name, kind, defaultValue, description);
}

// Like the wrappers after it, this takes its entry by value and returns the changed copy, so
// wrappers can be nested in any order as long as they set different fields. The version is
// inclusive: with {8, 2, 0}, ReadBy is false for 8.1.9 and true for 8.2.0.
constexpr CatalogueEntry Since(CatalogueEntry e, ClientVersion version)
{
    e.since = version;
    return e;
}

// OptionToolTip turns this mark into a sentence that the option takes effect when the client
// starts.
constexpr CatalogueEntry AtStart(CatalogueEntry e)
{
    e.startOnly = true;
    return e;
}

// In the table, each repeated text or integer option carries this mark except disallowed_wsl; the
// repeated structures coproc and exclude_gpu do not.
constexpr CatalogueEntry PerSection(CatalogueEntry e)
{
    e.perSection = true;
    return e;
}

// `name` is the main option's name without its section, so both rows must stand in the same
// section. The link is only recorded: FindOption on the alias returns the alias's own row, and a
// caller who wants the main option has to look it up by aliasOf.
constexpr CatalogueEntry AliasOf(CatalogueEntry e, std::string_view name)
{
    e.aliasOf = name;
    return e;
}

// `lastUsed` is the last version that acts on the option, itself included; `retired` says whether
// later ones still read it. A retired row must also have a `since` no later than `lastUsed`, or
// UsedBy holds for no version at all; that is why each of them passes {} to Since.
constexpr CatalogueEntry Retire(CatalogueEntry e, ClientVersion lastUsed, Retired retired)
{
    e.lastUsed = lastUsed;
    e.retired = retired;
    return e;
}

// These three paths serve as the section of the child rows below. Each must equal what ChildPath
// makes of the structure's own row, for example "options" and "proxy_info", and the matching row
// of kSections.
constexpr const char* kProxy = "options.proxy_info";
constexpr const char* kExclude = "options.exclude_gpu";
constexpr const char* kCoproc = "options.coproc";

// A name may occur once per section: of two equal rows the index keeps the first, so FindOption
// would never return the second although SectionOptions lists both. Within a section, the order of
// the rows is the order SectionOptions returns. A new structure whose children are to be known
// needs three things: its own row, rows with its path as their section, and a row in kSections.
constexpr CatalogueEntry kEntries[] = {
    Entry("", "log_flags", K::Structure, "", "What the client writes to its event log."),
    Entry("", "options", K::Structure, "", "How the client behaves."),

    // log_flags, in name order; task, file_xfer and sched_ops are on by default.
    Log("app_msg_receive", "Log the messages the client receives from running applications."),
    Log("app_msg_send", "Log the messages the client sends to running applications."),
    Log("async_file_debug", "Log the copying and checksumming of large files done in the background."),
    Log("benchmark_debug", "Log the details of the CPU benchmarks."),
    Log("checkpoint_debug", "Log each checkpoint an application writes."),
    Log("coproc_debug", "Log how GPUs and other coprocessors are found and given to tasks."),
    Log("cpu_sched", "Log when tasks are started, preempted and resumed."),
    Log("cpu_sched_debug", "Log the reasons behind each CPU scheduling decision."),
    Log("cpu_sched_status", "Log the state of every task at each scheduling pass."),
    Log("dcf_debug", "Log changes of the projects' duration correction factors."),
    Log("disk_usage_debug", "Log the disk usage figures the client works out."),
    Log("file_xfer", "Log the start and the end of each file transfer.", "1"),
    Log("file_xfer_debug", "Log the outcome of each file transfer in detail."),
    Log("gui_rpc_debug", "Log the GUI RPC requests the client handles."),
    Since(Log("gui_rpc_msg_debug", "Log GUI RPC requests and replies in full."), {8, 3, 0}),
    Log("heartbeat_debug", "Log the heartbeat messages exchanged with applications."),
    Log("http_debug", "Log HTTP operations."),
    Log("http_xfer_debug", "Log the network side of HTTP operations."),
    Log("idle_detection_debug", "Log how the client decides whether the computer is in use."),
    Log("mem_usage_debug", "Log the memory use of applications."),
    Log("network_status_debug", "Log changes of the network connection state."),
    Log("notice_debug", "Log how notices are fetched and kept."),
    Log("poll_debug", "Log every pass of the client's main loop."),
    Log("priority_debug", "Log changes of the projects' scheduling priorities."),
    Log("proxy_debug", "Log how proxies are found and used."),
    Log("rr_simulation", "Log the outcome of the round-robin simulation behind scheduling and work fetch."),
    Log("rrsim_detail", "Log the round-robin simulation step by step."),
    Log("sched_op_debug", "Log the details of scheduler requests, deferrals included."),
    Log("sched_ops", "Log each contact with a project's scheduler.", "1"),
    Log("scrsave_debug", "Log screensaver activity."),
    Log("slot_debug", "Log how slot folders are given to tasks and cleaned."),
    Since(Log("sporadic_debug", "Log the handling of sporadic applications."), {8, 0, 0}),
    Log("state_debug", "Log a summary of the client's state after scheduler requests and clean-ups."),
    Log("statefile_debug", "Log when and why the state file is written."),
    Log("suspend_debug", "Log why computing and network use are suspended and resumed."),
    Log("task", "Log the start and the end of each task.", "1"),
    Log("task_debug", "Log the processes behind tasks: their ids, exit codes and signals."),
    Log("time_debug", "Log the updates of the on, active and connected time fractions."),
    Log("trickle_debug", "Log trickle messages."),
    Log("unparsed_xml", "Log XML that the client reads but does not understand."),
    Log("work_fetch_debug", "Log the reasons behind each work request."),

    // options, in name order.
    Opt("abort_jobs_on_exit", K::Flag, "0", "Abort every unfinished task when the client exits."),
    Opt("allow_gui_rpc_get", K::Flag, "0", "Serve files from the data folder to plain HTTP requests on the GUI RPC port."),
    AtStart(Opt("allow_multiple_clients", K::Flag, "0", "Allow more than one client to run on this computer.")),
    AtStart(Opt("allow_remote_gui_rpc", K::Flag, "0",
                "Accept GUI RPC connections from any computer, not only from this one.")),
    PerSection(AtStart(Opt("alt_platform", K::TextList, "",
                "A further platform to report, to be sent applications built for it."))),
    Retire(Since(Opt("client_download_url", K::Text, "", "Where to download new clients; now set in nvc_config.xml."),
                 {}),
           {7, 12, 1}, Retired::ReadAndIgnored),
    Retire(Since(Opt("client_new_version_text", K::Text, "",
                     "The text that announces a new client; now set in nvc_config.xml."),
                 {}),
           {7, 12, 1}, Retired::ReadAndIgnored),
    Retire(Since(Opt("client_version_check_url", K::Text, "",
               "Where to look for new client versions; now set in nvc_config.xml."), {}),
           {7, 12, 1}, Retired::ReadAndIgnored),
    AtStart(Opt("coproc", K::StructureList, "", "A coprocessor the client does not find by itself.")),
    Retire(Since(Opt("data_dir", K::Text, "", "The data folder; the client is told it on its command line now."),
                 {}),
           {7, 4, 23}, Retired::NotRead),
    Opt("device_name", K::Text, "", "The name this computer is shown under instead of its host name."),
    Opt("disallow_attach", K::Flag, "0", "Refuse to attach to further projects."),
    Since(Opt("disallowed_wsl", K::TextList, "", "A WSL distribution the client must not use (Windows)."),
          {8, 2, 0}),
    Opt("dont_check_file_sizes", K::Flag, "0", "Do not check the sizes of downloaded and uploaded files."),
    Opt("dont_contact_ref_site", K::Flag, "0", "Do not contact a reference web site to test the network."),
    Opt("dont_suspend_nci", K::Flag, "0", "Keep non-CPU-intensive tasks running while computing is suspended."),
    Since(Opt("dont_use_docker", K::Flag, "0", "Do not run applications that need Docker or Podman."), {8, 2, 0}),
    AliasOf(Since(Opt("dont_use_podman", K::Flag, "0", "Another name of dont_use_docker."), {8, 3, 0}),
            "dont_use_docker"),
    Opt("dont_use_vbox", K::Flag, "0", "Do not run VirtualBox applications."),
    Opt("dont_use_wsl", K::Flag, "0", "Do not run applications that need the Windows Subsystem for Linux."),
    Opt("exclude_gpu", K::StructureList, "", "Keeps a project, or one of its applications, off some or all GPUs."),
    PerSection(Opt("exclusive_app", K::TextList, "", "Suspend computing while a program of this name runs.")),
    PerSection(Opt("exclusive_gpu_app", K::TextList, "", "Suspend GPU computing while a program of this name runs.")),
    Opt("exit_after_finish", K::Flag, "0", "Exit the client as soon as a task finishes."),
    Opt("exit_before_start", K::Flag, "0", "Exit the client just before it would start a task."),
    Opt("exit_when_idle", K::Flag, "0", "Exit when no work is left; also reports finished tasks at once."),
    Opt("fetch_minimal_work", K::Flag, "0", "Fetch one task per processor and no more."),
    Opt("fetch_on_update", K::Flag, "0", "Also ask for work when a project is updated by hand."),
    Opt("force_auth", K::Text, "default",
        "The proxy authentication to use: basic, digest, gss-negotiate or ntlm (any case)."),
    Opt("http_1_0", K::Flag, "0", "Speak HTTP 1.0 instead of 1.1, for proxies that need it."),
    Opt("http_transfer_timeout", K::Integer, "300",
        "Seconds a transfer may stay below the minimum rate before it is given up."),
    Opt("http_transfer_timeout_bps", K::Integer, "10",
        "The minimum rate, in bytes per second, that keeps a transfer alive."),
    PerSection(AtStart(Since(Opt("ignore_apple_dev", K::IntegerList, "", "An Apple GPU, by device number, that the client must not use."),
                  {8, 0, 0}))),
    PerSection(AtStart(Opt("ignore_ati_dev", K::IntegerList, "", "An AMD GPU, by device number, that the client must not use."))),
    PerSection(AtStart(AliasOf(Opt("ignore_cuda_dev", K::IntegerList, "", "Another name of ignore_nvidia_dev."),
                    "ignore_nvidia_dev"))),
    PerSection(AtStart(Opt("ignore_intel_dev", K::IntegerList, "", "An Intel GPU, by device number, that the client must not use."))),
    PerSection(AtStart(Opt("ignore_nvidia_dev", K::IntegerList, "",
                "An NVIDIA GPU, by device number, that the client must not use."))),
    PerSection(AtStart(Opt("ignore_tty", K::TextList, "",
                "Terminals whose path begins with this are left out of idle detection (Unix)."))),
    AtStart(Opt("lower_client_priority", K::Flag, "0", "Run the client itself at a lower priority.")),
    Opt("max_event_log_lines", K::Integer, "2000", "How many event log lines the Manager keeps; 0 for no limit."),
    Opt("max_file_xfers", K::Integer, "8", "The most file transfers at a time."),
    Opt("max_file_xfers_per_project", K::Integer, "2", "The most file transfers at a time for one project."),
    Since(Opt("max_overdue_days", K::Real, "-1",
              "Abort tasks more than this many days past their deadline; below 0 for never."),
          {8, 2, 0}),
    Opt("max_stderr_file_size", K::Real, "0",
        "Bytes the client's own error log may grow to before it is started afresh; 0 for 2 MiB."),
    Opt("max_stdout_file_size", K::Real, "0",
        "Bytes the client's own output log may grow to before it is started afresh; 0 for 2 MiB."),
    Opt("max_tasks_reported", K::Integer, "0", "The most finished tasks reported in one request; 0 for no limit."),
    Opt("ncpus", K::Integer, "-1", "Act as if the computer had this many processors; 0 or less for the real number."),
    Retire(Since(Opt("network_test_url", K::Text, "", "Where to test the network; now set in nvc_config.xml."), {}),
           {7, 12, 1}, Retired::ReadAndIgnored),
    AtStart(Opt("no_alt_platform", K::Flag, "0", "Report the primary platform only.")),
    Since(Opt("no_disk_usage", K::Flag, "0", "Do not tell projects how much disk space is used and free."),
          {8, 2, 5}),
    AtStart(Opt("no_gpus", K::Flag, "0", "Use no GPU or other coprocessor.")),
    Opt("no_info_fetch", K::Flag, "0", "Fetch neither the list of projects nor news of client versions."),
    AtStart(Opt("no_opencl", K::Flag, "0", "Do not look for OpenCL devices.")),
    Opt("no_priority_change", K::Flag, "0", "Run applications at normal priority rather than the lowest."),
    Since(Opt("no_rdp_check", K::Flag, "0", "Allow GPU applications during a Remote Desktop session (Windows)."),
          {7, 22, 1}),
    Opt("os_random_only", K::Flag, "0", "Take random numbers for keys and passwords from the system only."),
    Since(Opt("prioritize_gpu", K::Flag, "0", "Schedule GPU tasks before CPU tasks."), {8, 2, 9}),
    Opt("process_priority", K::Integer, "-1",
        "Priority of applications: 0 lowest, 1 low, 2 normal, 3 high, 4 highest, 5 real-time; -1 the client's choice."),
    Opt("process_priority_special", K::Integer, "-1",
        "Priority of non-CPU-intensive and wrapper applications, on the scale of process_priority."),
    Opt("proxy_info", K::Structure, "", "The HTTP and SOCKS proxy to go through."),
    Opt("rec_half_life_days", K::Real, "10",
        "Half-life in days of the recent credit that balances the projects' shares; 0 or less for 10."),
    Opt("report_results_immediately", K::Flag, "0", "Report each finished task at once rather than in batches."),
    Opt("run_apps_manually", K::Flag, "0", "Start no application process: a developer starts them by hand."),
    Opt("save_stats_days", K::Integer, "30", "Days of credit history to keep."),
    Opt("simple_gui_only", K::Flag, "0", "Let the Manager show its simple view only."),
    Opt("skip_cpu_benchmarks", K::Flag, "0", "Do not run the CPU benchmarks."),
    Opt("start_delay", K::Real, "0", "Seconds to wait after the client starts before running tasks."),
    Opt("stderr_head", K::Flag, "0", "Keep the beginning rather than the end of a task's long error output."),
    Opt("suppress_net_info", K::Flag, "0", "Do not send this computer's address and domain name to projects."),
    Opt("unsigned_apps_ok", K::Flag, "0", "Run applications without a code signature (for testing)."),
    AtStart(Opt("use_all_gpus", K::Flag, "0", "Use every GPU, not only the most capable ones.")),
    Opt("use_certs", K::Flag, "0", "Also accept application files signed with X.509 certificates."),
    Opt("use_certs_only", K::Flag, "0", "Accept only application files signed with X.509 certificates."),
    Opt("vbox_window", K::Flag, "0", "Open a console window for each VirtualBox application."),

    // proxy_info, in the order of the client's reader.
    Entry(kProxy, "use_http_proxy", K::Flag, "0", "Go through the HTTP proxy; on by itself when a server is named."),
    Entry(kProxy, "use_socks_proxy", K::Flag, "0", "Go through the SOCKS proxy; on by itself when a server is named."),
    Entry(kProxy, "use_http_auth", K::Flag, "0", "Log in to the HTTP proxy; on by itself when a user is named."),
    Entry(kProxy, "socks_server_name", K::Text, "", "Host name of the SOCKS 5 proxy (at most 255 characters)."),
    Entry(kProxy, "socks_server_port", K::Integer, "80", "Port of the SOCKS proxy."),
    Entry(kProxy, "http_server_name", K::Text, "", "Host name of the HTTP proxy (at most 255 characters)."),
    Entry(kProxy, "http_server_port", K::Integer, "80", "Port of the HTTP proxy."),
    Entry(kProxy, "socks5_user_name", K::Text, "", "User name for the SOCKS proxy."),
    Entry(kProxy, "socks5_user_passwd", K::Text, "", "Password for the SOCKS proxy, stored in clear."),
    Entry(kProxy, "socks5_remote_dns", K::Flag, "0", "Let the SOCKS proxy look up host names."),
    Entry(kProxy, "http_user_name", K::Text, "", "User name for the HTTP proxy."),
    Entry(kProxy, "http_user_passwd", K::Text, "", "Password for the HTTP proxy, stored in clear."),
    Entry(kProxy, "no_proxy", K::Text, "", "Hosts to reach directly, not through the proxy."),
    Entry(kProxy, "no_autodetect", K::Flag, "0", "Do not look for a proxy by itself (Windows)."),
    Retire(Since(Entry(kProxy, "socks_version", K::Integer, "", "The SOCKS version; only SOCKS 5 is spoken now."), {}),
           {6, 8, 19}, Retired::NotRead),

    // exclude_gpu, in the order of the client's reader.
    Entry(kExclude, "url", K::Text, "", "The project's web address, as it was attached; required."),
    Entry(kExclude, "device_num", K::Integer, "-1", "The GPU's device number, 0 to 63; left out for every GPU."),
    Entry(kExclude, "type", K::Text, "", "The GPU type: NVIDIA, ATI, intel_gpu or apple_gpu; left out for every type."),
    Entry(kExclude, "app", K::Text, "", "The application's short name; left out for every application of the project."),

    // coproc, in the order of the client's reader.
    Entry(kCoproc, "coproc_opencl", K::Structure, "", "OpenCL properties, as the client writes them in its state file."),
    Entry(kCoproc, "type", K::Text, "", "The coprocessor's name; required, and one coprocessor per name."),
    Entry(kCoproc, "count", K::Integer, "0", "How many there are, at most 64."),
    Entry(kCoproc, "req_secs", K::Real, "0", "Part of work requests; the client sets it itself."),
    Entry(kCoproc, "req_instances", K::Real, "0", "Part of work requests; the client sets it itself."),
    Entry(kCoproc, "peak_flops", K::Real, "0", "Peak speed of one, in floating-point operations per second."),
    Entry(kCoproc, "device_nums", K::Text, "", "Their device numbers, separated by blanks; 0, 1, 2 ... when left out."),
    Entry(kCoproc, "non_gpu", K::Flag, "0", "It is not a GPU."),
};

// Paths are matched whole and with their case. The structure coproc_opencl has no row here, so
// ChildSection gives null for it and its contents stay outside the catalogue.
constexpr CatalogueSection kSections[] = {
    {"", UnknownReport::EventLog},
    {"log_flags", UnknownReport::StandardError},
    {"options", UnknownReport::EventLog},
    {"options.proxy_info", UnknownReport::Silent},
    {"options.exclude_gpu", UnknownReport::Silent},
    {"options.coproc", UnknownReport::Silent},
};

// The names are spelled as the description of the `type` element in exclude_gpu lists them. The
// version given for apple_gpu is the one from which ignore_apple_dev is read, so the two should
// change together.
constexpr GpuType kGpuTypes[] = {
    {"NVIDIA", kBaseline, "NVIDIA GPUs"},
    {"ATI", kBaseline, "AMD (formerly ATI) GPUs"},
    {"intel_gpu", kBaseline, "Intel GPUs"},
    {"apple_gpu", {8, 0, 0}, "Apple GPUs"},
};

// The path of an entry, which for a structure is also the section its children carry. Without the
// test for an empty section, the top-level "options" would come out as ".options" and match no row
// of kSections.
std::string ChildPath(const CatalogueEntry& entry)
{
    std::string path(entry.section);
    if (!path.empty())
        path += '.';
    path += entry.name;
    return path;
}

// The entries by section, then by name, for FindOption: a file's load and
// the client's reading look up every element they meet.
using NameIndex = std::unordered_map<std::string_view, const CatalogueEntry*>;
// Two levels, section and then name, let a lookup work on the caller's views without joining them
// into a temporary string. The keys are views of the table's literals, so the index owns no text
// and depends on kEntries staying in static storage.
const std::unordered_map<std::string_view, NameIndex>& Index()
{
    // A local static is initialised once, on the first call, even when several threads arrive
    // together. Afterwards the index is const and only read, so lookups need no lock.
    static const std::unordered_map<std::string_view, NameIndex> index = [] {
        std::unordered_map<std::string_view, NameIndex> out;
        // The loop variable has to be a reference: the index keeps its address, and a copy would
        // leave every pointer dangling. The first entry of a section creates that section's map,
        // and emplace leaves an existing name as it is.
        for (const CatalogueEntry& entry : kEntries)
            out[entry.section].emplace(entry.name, &entry);
        return out;
    }();
    return index;
}

// The length is passed along because a string_view need not end in a zero byte. Each byte becomes
// one character, so descriptions should stay ASCII: a UTF-8 letter of two bytes would show as two
// wrong characters.
QString Latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

} // namespace

// Whether a client of this version takes the element from the file at all, even if it then does
// nothing with it. UsedBy asks the narrower question whether it also acts on it.
bool CatalogueEntry::ReadBy(const ClientVersion& version) const
{
    if (version < since)
        return false;
    // No `lastUsed` means the option is still current. client_download_url, last used by 7.12.1
    // and ReadAndIgnored, is read by 7.14.0 too; data_dir, last used by 7.4.23 and NotRead, is not
    // read by 7.6.0. The order of the tests matters, as `lastUsed` may be dereferenced only once
    // it is known to be set.
    return !lastUsed || version <= *lastUsed || retired == Retired::ReadAndIgnored;
}

bool CatalogueEntry::UsedBy(const ClientVersion& version) const
{
    // `retired` plays no part here, so the two answers differ only for versions after `lastUsed`
    // of an option that is ReadAndIgnored: for client_download_url and 7.14.0, ReadBy is true and
    // UsedBy false.
    return version >= since && (!lastUsed || version <= *lastUsed);
}

bool CatalogueEntry::IsRepeated() const
{
    // Goes by the kind alone. StructureList counts here and in IsStructure as well, so the two are
    // not alternatives: exclude_gpu is both repeated and a structure.
    return kind == K::TextList || kind == K::IntegerList || kind == K::StructureList;
}

bool CatalogueEntry::IsStructure() const
{
    return kind == K::Structure || kind == K::StructureList;
}

QString CatalogueEntry::Path() const
{
    // Works for plain options as well as structures: the row ncpus in "options" gives
    // "options.ncpus".
    return QString::fromStdString(ChildPath(*this));
}

std::span<const CatalogueEntry> CatalogueEntries()
{
    // The span views the static table itself, so nothing is copied and an address taken from it
    // equals the pointer FindOption returns for the same row.
    return kEntries;
}

std::span<const CatalogueSection> CatalogueSections()
{
    return kSections;
}

std::span<const GpuType> GpuTypes()
{
    return kGpuTypes;
}

// Matches section and name exactly, with their case. Aliases and retired options are found like
// any others, so a non-null result does not mean that a given client version reads the option;
// ReadBy answers that.
const CatalogueEntry* FindOption(std::string_view section, std::string_view name)
{
    const auto& index = Index();
    const auto names = index.find(section);
    // An unknown section and an unknown name in a known section both give null, so a caller who
    // must tell them apart needs FindSection.
    if (names == index.end())
        return nullptr;
    const auto it = names->second.find(name);
    return it == names->second.end() ? nullptr : it->second;
}

std::vector<const CatalogueEntry*> SectionOptions(std::string_view section)
{
    // Scans the table instead of using the index, because an unordered map would lose the order of
    // the rows.
    std::vector<const CatalogueEntry*> out;
    for (const CatalogueEntry& entry : kEntries) {
        if (entry.section == section)
            out.push_back(&entry);
    }
    return out;
}

// Takes the full path, "options.coproc" and not "coproc"; the empty path finds the root section. A
// plain scan is enough for so short a table.
const CatalogueSection* FindSection(std::string_view path)
{
    for (const CatalogueSection& section : kSections) {
        if (section.path == path)
            return &section;
    }
    return nullptr;
}

const CatalogueSection* ChildSection(const CatalogueEntry& entry)
{
    // Null has two meanings: the entry is no structure, or it is one without a row in kSections,
    // as coproc_opencl is. Callers that go down the tree must stop at null in both cases. For the
    // row proxy_info in "options", the path "options.proxy_info" is found.
    return entry.IsStructure() ? FindSection(ChildPath(entry)) : nullptr;
}

QString KindName(OptionKind kind)
{
    // There is no default branch, so a compiler that warns about unhandled enumerators points here
    // when a kind is added. The return after the switch covers a value outside the enumeration
    // with an empty name.
    switch (kind) {
    case K::Flag: return QStringLiteral("flag");
    case K::Integer: return QStringLiteral("integer");
    case K::Real: return QStringLiteral("real");
    case K::Text: return QStringLiteral("text");
    case K::TextList: return QStringLiteral("repeated text");
    case K::IntegerList: return QStringLiteral("repeated integer");
    case K::Structure: return QStringLiteral("structure");
    case K::StructureList: return QStringLiteral("repeated structure");
    }
    return {};
}

QString OptionToolTip(const CatalogueEntry& entry)
{
    // The description ends in a full stop and each addition below starts with a blank, so the
    // parts read as separate sentences. A new description should keep to that.
    QString tip = Latin1(entry.description);
    // Being retired takes precedence: such an option tells only when it went out of use, never
    // since when it was read. The wording follows `retired`, "ignore it" for client_download_url
    // and "do not read it" for data_dir.
    if (entry.lastUsed) {
        const ClientVersion after = *entry.lastUsed;
        tip += entry.retired == Retired::ReadAndIgnored
                   ? QStringLiteral(" Clients after %1 ignore it.").arg(after.ToString())
                   : QStringLiteral(" Clients after %1 do not read it.").arg(after.ToString());
    } else if (entry.since > OldestKnownVersion()) {
        // Reached only by options newer than the oldest version the catalogue knows; for the
        // others the note would tell the user nothing. A release of 0 names just the series, so
        // {8, 2, 0} is shown as a series and {8, 2, 9}, for prioritize_gpu, as a full version.
        tip += QStringLiteral(" Read by clients since %1; older ones ignore it.")
                   .arg(entry.since.release ? entry.since.ToString() : entry.since.SeriesName());
    }
    // Independent of the branches above, so a tip can carry both additions: ignore_apple_dev is
    // newer than the oldest known version and also takes effect only at the start.
    if (entry.startOnly)
        tip += QStringLiteral(" Takes effect when the client starts.");
    return tip;
}

QString ControlToolTip(const PageTemplate& pageTemplate, const ControlSpec& control)
{
    // A control's own text wins over the catalogue's. It is decoded as UTF-8, so unlike the
    // descriptions in the table it may hold characters beyond ASCII.
    if (control.toolTip)
        return QString::fromUtf8(control.toolTip);
    // A control tied to no element has a null `element`, which must be tested first, since a
    // string_view cannot be made from a null pointer. Such a control, or one whose element is not
    // in the page's section, gets an empty tip.
    const CatalogueEntry* entry = control.element ? FindOption(pageTemplate.catalogueSection, control.element) : nullptr;
    return entry ? OptionToolTip(*entry) : QString();
}

// Joins by the same rule as ChildPath, for callers that hold the two parts rather than an entry.
// The two must stay alike, because sections are found by comparing whole paths: "options" and
// "coproc" give "options.coproc", while an empty parent and "options" give "options" with no
// leading dot.
std::string JoinPath(std::string_view parent, std::string_view name)
{
    std::string path(parent);
    if (!path.empty())
        path += '.';
    path += name;
    return path;
}

} // namespace kestrova
