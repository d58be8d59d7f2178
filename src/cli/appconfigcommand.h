#pragma once

// kestrova-cli show/get/set/unset/check --project URL_OR_NAME: the same
// commands on a project's app_config.xml instead of cc_config.xml. The
// project is found in the data folder (its client_state.xml, else its
// project folders); --file names the file itself.

#include "command.h"

namespace kestrova::cli {

// Whether `arguments` (the command's words) ask for a project's file:
// --project before any "--".
bool WantsProject(const QStringList& arguments);

// Runs `command` (show, get, set, unset or check) on the project's file;
// the exit status. Commands other than those are bad input.
int RunAppConfigCommand(const QString& command, const QStringList& arguments, CommandContext& context);

} // namespace kestrova::cli
