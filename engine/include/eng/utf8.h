#pragma once
// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates, nothing above
// U+10FFFF. Exactly what a JSON writer accepts and a reader gives back.
#include <string_view>

namespace eng {

bool validUtf8(std::string_view s);

}  // namespace eng
