#pragma once

#include "flagpage.h"

namespace kestrova {

// The log_flags section: 32 flags of what the client writes to its log.
class CPageLogging : public CFlagPage
{
public:
    CPageLogging();
};

} // namespace kestrova
