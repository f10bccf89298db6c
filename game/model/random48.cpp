/*
 * Each draw steps a 48-bit state by multiply, add and mask, then returns its top 31 bits.
 */
#include "model/random48.h"

namespace {
constexpr uint64_t kMultiplier = 0x5DEECE66Dull;
constexpr uint64_t kIncrement = 0xB;
constexpr uint64_t kMask = (uint64_t{1} << 48) - 1;
// The low 16 bits every seed starts with.
constexpr uint64_t kSeedLow = 0x330E;
}  // namespace

void Random48::seed(long value) { state_ = ((static_cast<uint64_t>(value) & 0xFFFFFFFFu) << 16) | kSeedLow; }

long Random48::next() {
    // The product may wrap at 64 bits, but the low 48 kept here stay exact.
    state_ = (kMultiplier * state_ + kIncrement) & kMask;
    return static_cast<long>(state_ >> 17);
}
