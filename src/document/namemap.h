#pragma once

// A hash map keyed by names, looked up by a view of a name without a copy
// of it: the readers ask it once an element, and files hold many
// thousand elements.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kestrova {

struct NameHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

template <typename Value>
using NameMap = std::unordered_map<std::string, Value, NameHash, std::equal_to<>>;

} // namespace kestrova
