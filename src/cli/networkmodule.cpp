// The entry point of the module kestrova-cli-network (network.h).
#include "clientaccess.h"

extern "C" Q_DECL_EXPORT kestrova::cli::INetwork* kestrova_cli_network(kestrova::cli::CommandContext* context)
{
    return new kestrova::cli::CClientAccess(*context);
}
