#pragma once

// The part of the commands that talks to BOINC clients over GUI RPC. It is
// built on Qt Network, which the program loads only for the commands that
// need it: the GUI RPC client and this interface's implementation make a
// module of their own, kestrova-cli-network, so that show, get, set and
// unset without --apply start without it.

#include "command.h"

#include <QByteArray>
#include <QJsonObject>

class QCommandLineParser;

namespace kestrova::cli {

class INetwork
{
public:
    virtual ~INetwork() = default;

    // Reads --host (each host once) and --password-file; false after
    // saying why on stderr: bad input.
    virtual bool Read(const QCommandLineParser& parser) = 0;
    virtual qsizetype Hosts() const = 0;
    // No --host: the local client, localhost on the default port.
    virtual void UseLocalClient() = 0;

    // Each prints its results and returns the exit status.
    // Reads the one host's cc_config.xml: the file on stdout, or a failure on stderr.
    virtual int Pull(bool json) = 0;
    // Sends `text` (the file at `path`) to every host at once: a line per host.
    virtual int Push(const QString& path, const QByteArray& text, bool json) = 0;
    // Has the one host re-read its file: a line on stdout (or a failure on
    // stderr), or "apply" and "applied" in `report` with `json`.
    virtual int Reread(bool json, QJsonObject& report) = 0;
};

// The module's entry point, and what the program looks it up by.
using NetworkEntry = INetwork* (*)(CommandContext* context);
inline constexpr const char* kNetworkEntryName = "kestrova_cli_network";

// Loads the module, found beside the program (in the build) or in its
// library folder (installed), never anywhere else; null after saying why
// on stderr.
std::unique_ptr<INetwork> LoadNetworkModule(CommandContext& context);

} // namespace kestrova::cli
