#pragma once

// Which options of a cc_config.xml the client applies only when it starts:
// a re-read leaves them as they were.

// The option catalogue says which they are.

#include <QStringList>

#include <string_view>

namespace kestrova {

// The start-only elements of `options` in `text` whose values differ from
// those in `previous`, an element missing from one side included; in the
// order they first appear in `text`, then those only in `previous`. With
// no `previous` (empty), every start-only element `text` sets. A text that
// does not parse counts as one that sets nothing.
QStringList RestartOnlyOptions(std::string_view text, std::string_view previous = {});

} // namespace kestrova
