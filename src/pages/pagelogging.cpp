#include "pagelogging.h"

namespace kestrova {

namespace {

// In key order. tab is the place in dialog 130; the boxes stand in three
// columns at x = 7, 107 and 208, 12 units apart from y = 7. The boxes
// from tab 33 on are the flags of newer clients, below the third column's
// first four; their tool tips are the catalogue's.
constexpr FlagElement kLogFlags[] = {
    {"app_msg_receive", 1006, 4, 7, 43, 72, "Shared-memory messages received from applications."},
    {"app_msg_send", 1007, 5, 7, 55, 64, "Shared-memory messages sent to applications."},
    {"async_file_debug", 1036, 33, 208, 55, 74},
    {"benchmark_debug", 1008, 6, 7, 67, 75, "Debugging information about CPU benchmarks."},
    {"checkpoint_debug", 1009, 7, 7, 79, 74, "Show when applications checkpoint."},
    {"coproc_debug", 1010, 8, 7, 91, 61, "Show details of coprocessor (GPU) scheduling."},
    {"cpu_sched", 1011, 9, 7, 103, 50, "CPU scheduler actions (preemption and resumption)."},
    {"cpu_sched_debug", 1012, 10, 7, 115, 74, "Explain CPU scheduler decisions."},
    {"cpu_sched_status", 1037, 34, 208, 67, 74},
    {"dcf_debug", 1013, 11, 7, 127, 50, "For seeing changes in DCF."},
    {"disk_usage_debug", 1030, 12, 7, 139, 75, "Show disk usage info."},
    {"file_xfer", 1004, 2, 7, 19, 43, "The start and completion of file transfers."},
    {"file_xfer_debug", 1014, 13, 7, 151, 67, "Show completion status of file transfers."},
    {"gui_rpc_debug", 1015, 14, 7, 163, 63, "Debugging information about GUI RPC operations."},
    {"gui_rpc_msg_debug", 1038, 35, 208, 79, 80},
    {"heartbeat_debug", 1039, 36, 208, 91, 70},
    {"http_debug", 1016, 15, 107, 7, 53, "Debugging information about HTTP operations."},
    {"http_xfer_debug", 1017, 16, 107, 19, 71, "Debugging information about network communication."},
    {"idle_detection_debug", 1040, 37, 208, 103, 90},
    {"mem_usage_debug", 1018, 17, 107, 31, 78, "Application memory usage."},
    {"network_status_debug", 1019, 18, 107, 43, 90, "Network status (whether need physical connection)."},
    {"notice_debug", 1041, 38, 208, 115, 58},
    {"poll_debug", 1020, 19, 107, 67, 51, "Show what poll functions do."},
    {"priority_debug", 1031, 30, 107, 55, 63, "Changes to project scheduling priority."},
    {"proxy_debug", 1021, 20, 107, 79, 59, "Debugging information about HTTP proxy operations."},
    {"rr_simulation", 1022, 21, 107, 91, 57,
     "Results of the round-robin simulation used by CPU scheduler and work-fetch."},
    {"rrsim_detail", 1042, 39, 208, 127, 58},
    {"sched_op_debug", 1023, 22, 107, 103, 71,
     "Details of scheduler RPCs; also shows deferral intervals and other low info."},
    {"sched_ops", 1005, 3, 7, 31, 50, "Connections with scheduling servers."},
    {"scrsave_debug", 1024, 23, 107, 115, 65, "Debugging information about the screen saver."},
    {"slot_debug", 1043, 40, 208, 139, 50},
    {"sporadic_debug", 1044, 41, 208, 151, 66},
    {"state_debug", 1025, 24, 107, 127, 57,
     "Show summary of client state after scheduler RPC and garbage collection."},
    {"statefile_debug", 1026, 25, 107, 139, 66, "Show when and why state file is written."},
    {"suspend_debug", 1032, 31, 107, 151, 67, "Show details of processing and network suspend/resume."},
    {"task", 1003, 1, 7, 7, 29, "The start and completion of compute jobs (should get two messages per job)."},
    {"task_debug", 1027, 26, 107, 163, 53,
     "Low-level details of process start/end (status codes, PIDs etc.), and when applications checkpoint."},
    {"time_debug", 1028, 27, 208, 7, 53, "Updates to on_frac, active_frac, connected_frac."},
    {"trickle_debug", 1033, 32, 208, 19, 59, "Details of trickles."},
    {"unparsed_xml", 1029, 28, 208, 31, 61, "Show any unparsed XML."},
    {"work_fetch_debug", 1002, 29, 208, 43, 76, "Work fetch policy decisions."},
};

// task, file_xfer and sched_ops.
constexpr int kDefaultOn[] = {1003, 1004, 1005};

} // namespace

CPageLogging::CPageLogging()
    : CFlagPage("log_flags", 130, "Logging", 316, 183, kLogFlags, kDefaultOn)
{
}

} // namespace kestrova
