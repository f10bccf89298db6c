#pragma once
// Maps by name that can be searched with any view of a name, so looking one up from a
// literal or a piece of a buffer makes no string.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace eng {

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

template <class V>
using StringMap = std::unordered_map<std::string, V, StringHash, std::equal_to<>>;

}  // namespace eng
