#pragma once

// kestrova-cli show/get/set/unset/check --project URL_OR_NAME: the same
// commands on a project's app_config.xml instead of cc_config.xml. The
// project is found in the data folder (its client_state.xml, else its
// project folders); --file names the file itself. With --host, the project
// and its file are a client's, over GUI RPC (get_state, get_app_config,
// set_app_config). set and unset --apply then have the client (the local
// one, or that of --host) re-read its files and print what it said about
// the project's file, in the same words either way.

#include "command.h"

#include <QCommandLineOption>
#include <QList>

namespace kestrova::cli {

// Whether `command` takes --project.
bool TakesProject(const QString& command);

// The options `command` takes with --project, besides --json and those of
// its own (get --verbose, check --as-saved): for the completion.
QList<QCommandLineOption> ProjectOptions(const QString& command);

// Whether `arguments` (the command's words) ask for a project's file:
// --project before any "--".
bool WantsProject(const QStringList& arguments);

// Runs `command` (show, get, set, unset or check) on the project's file;
// the exit status. Commands other than those are bad input.
int RunAppConfigCommand(const QString& command, const QStringList& arguments, CommandContext& context);

} // namespace kestrova::cli
