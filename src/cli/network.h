#pragma once

// The part of the commands that talks to BOINC clients over GUI RPC. It is
// built on Qt Network, which the program loads only for the commands that
// need it: the GUI RPC client and this interface's implementation make a
// module of their own, kestrova-cli-network, so that show, get, set and
// unset without --apply start without it.

#include "command.h"

#include "appconfig/projects.h"

#include <QByteArray>
#include <QJsonObject>

#include <optional>
#include <vector>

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

    // A project's app_config.xml on the one host, over one connection kept
    // for the command. Each returns the exit status, after saying why on
    // stderr when it is not 0.
    // The host as "host:port".
    virtual QString Host() const = 0;
    // The projects of the client's state, with their applications and plan classes.
    virtual int ReadProjects(std::vector<ClientProject>& projects) = 0;
    // The project's file as the client has it; none when it has none.
    virtual int ReadAppConfig(const QString& url, std::optional<QByteArray>& text) = 0;
    // The client reads `text` and writes the project's file with its own writer.
    virtual int WriteAppConfig(const QString& url, const QByteArray& text) = 0;
    // Has the client re-read its files and prints what it said about the
    // project's file: a line and its problem lines, or "apply" and
    // "applied" in `report` with `json`.
    virtual int ApplyAppConfig(const QString& projectName, bool json, QJsonObject& report) = 0;
};

// The module's entry point, and what the program looks it up by.
using NetworkEntry = INetwork* (*)(CommandContext* context);
inline constexpr const char* kNetworkEntryName = "kestrova_cli_network";

// Loads the module, found beside the program (in the build) or in its
// library folder (installed), never anywhere else; null after saying why
// on stderr.
std::unique_ptr<INetwork> LoadNetworkModule(CommandContext& context);

} // namespace kestrova::cli
