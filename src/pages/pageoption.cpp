#include "pageoption.h"

namespace kestrova {

namespace {

// In key order. tab is the place in dialog 129; the boxes stand in two
// columns at x = 7 (14 boxes) and x = 124 (8 boxes), 12 units apart from
// y = 7. exit_before_start and fetch_on_update come last in the template.
// From tab 23 on, the flags of newer clients: six more in the second column,
// then a third at x = 241. A box without a tool tip of its own shows the
// catalogue's.
constexpr FlagElement kOptionFlags[] = {
    {"abort_jobs_on_exit", 1002, 1, 7, 7, 79},
    {"allow_gui_rpc_get", 1036, 23, 124, 103, 78},
    {"allow_multiple_clients", 1003, 2, 7, 19, 84},
    {"allow_remote_gui_rpc", 1004, 3, 7, 31, 86},
    {"disallow_attach", 1005, 4, 7, 43, 65},
    {"dont_check_file_sizes", 1006, 5, 7, 55, 85},
    {"dont_contact_ref_site", 1007, 6, 7, 67, 87},
    {"dont_suspend_nci", 1037, 24, 124, 115, 74},
    {"dont_use_docker", 1038, 25, 124, 127, 72},
    {"dont_use_vbox", 1039, 26, 124, 139, 64},
    {"dont_use_wsl", 1040, 27, 124, 151, 60},
    {"exit_after_finish", 1041, 28, 124, 163, 74},
    {"exit_before_start", 1034, 21, 7, 79, 73},
    {"exit_when_idle", 1008, 7, 7, 91, 64},
    {"fetch_minimal_work", 1009, 8, 7, 103, 79},
    {"fetch_on_update", 1035, 22, 7, 115, 71},
    {"http_1_0", 1010, 9, 7, 127, 45},
    {"lower_client_priority", 1042, 29, 241, 7, 90},
    {"no_alt_platform", 1011, 10, 7, 139, 67},
    {"no_disk_usage", 1043, 30, 241, 19, 64},
    {"no_gpus", 1012, 11, 7, 151, 43},
    {"no_info_fetch", 1044, 31, 241, 31, 62},
    {"no_opencl", 1045, 32, 241, 43, 50},
    {"no_priority_change", 1013, 12, 7, 163, 78},
    {"no_rdp_check", 1046, 33, 241, 55, 62},
    {"os_random_only", 1014, 13, 124, 7, 78},
    {"prioritize_gpu", 1047, 34, 241, 67, 64},
    {"report_results_immediately", 1001, 14, 124, 19, 103},
    {"run_apps_manually", 1015, 15, 124, 31, 78},
    {"simple_gui_only", 1016, 16, 124, 43, 78},
    {"skip_cpu_benchmarks", 1048, 35, 241, 79, 88},
    {"stderr_head", 1049, 36, 241, 91, 56},
    {"suppress_net_info", 1017, 17, 124, 55, 78},
    {"unsigned_apps_ok", 1050, 37, 241, 103, 76},
    {"use_all_gpus", 1018, 18, 124, 67, 78},
    {"use_certs", 1019, 19, 124, 79, 78},
    {"use_certs_only", 1020, 20, 124, 91, 78},
    {"vbox_window", 1051, 38, 241, 115, 58},
};

} // namespace

CPageOption::CPageOption()
    : CFlagPage("options", 129, "Options1", 340, 183, kOptionFlags, {})
{
}

} // namespace kestrova
