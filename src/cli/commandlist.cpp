// The one list of commands: help, dispatch and completion read it.
#include "command.h"

#include "checkcommand.h"
#include "completioncommand.h"
#include "editcommands.h"
#include "getcommand.h"
#include "hostcommands.h"
#include "showcommand.h"

namespace kestrova::cli {

CommandList GetCommands(CommandContext& context)
{
    CommandList commands;
    commands.push_back(std::make_unique<CShowCommand>(context));
    commands.push_back(std::make_unique<CGetCommand>(context));
    commands.push_back(std::make_unique<CSetCommand>(context));
    commands.push_back(std::make_unique<CUnsetCommand>(context));
    commands.push_back(std::make_unique<CCheckCommand>(context));
    commands.push_back(std::make_unique<CPullCommand>(context));
    commands.push_back(std::make_unique<CPushCommand>(context));
    commands.push_back(std::make_unique<CCompletionCommand>(context));
    return commands;
}

} // namespace kestrova::cli
