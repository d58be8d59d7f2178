#pragma once

// Keeping the secrets a process holds (GUI RPC passwords) to itself. Free of
// Qt, like the rest of the platform layer.

namespace kestrova {

// The environment variable that may hold the clients' GUI RPC password
// (kestrova-cli reads it).
inline constexpr char kRpcPasswordVariable[] = "KESTROVA_RPC_PASSWORD";

// Environment variables that hold secrets: the programs this one starts
// (boinc --version, boinccmd) never inherit them.
inline constexpr const char* kSecretVariables[] = {kRpcPasswordVariable};

// Switches core dumps off for this process, first thing at start-up, so that
// a crash while a password is held leaves no copy of it on disk: the core
// size limit goes to 0, which the programs it starts inherit, and on Linux
// the process is no longer dumpable, which also keeps a pipe core handler
// and other processes of the same user (ptrace, /proc/PID/mem) away from
// its memory. On Windows nothing changes: the system writes a crash dump
// only where the Windows Error Reporting LocalDumps key asks for one.
void DisableCoreDumps();

// Whether the system may still write a core file of this process.
bool CoreDumpsEnabled();

} // namespace kestrova
