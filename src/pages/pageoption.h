#pragma once

#include "flagpage.h"

namespace kestrova {

// The General flags page: the 22 on/off children of options,
// all off by default; an option is written only when on, as "1".
class CPageOption : public CFlagPage
{
public:
    CPageOption();
};

} // namespace kestrova
