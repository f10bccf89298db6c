#pragma once
// Stored counts may hold any 32-bit value, the largest included; adding to one stops
// at the end of the range instead of wrapping round to the other.
#include <algorithm>
#include <climits>

inline int saturatingAdd(int a, int b) {
    return static_cast<int>(
        std::clamp(static_cast<long long>(a) + b, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}
