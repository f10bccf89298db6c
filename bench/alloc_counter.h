#pragma once
// Counts heap allocations made by the whole process through operator new, for
// allocations-per-frame figures, and the bytes they hold now and at most since a reset.
#include <atomic>
#include <cstddef>

namespace df::bench {
extern std::atomic<size_t> g_allocations;
extern std::atomic<size_t> g_liveBytes, g_peakBytes;
inline size_t allocations() { return g_allocations.load(std::memory_order_relaxed); }
// Whether the bytes are counted: with glibc's allocator, which tells each block's size.
bool countsBytes();
inline size_t liveBytes() { return g_liveBytes.load(std::memory_order_relaxed); }
inline size_t peakBytes() { return g_peakBytes.load(std::memory_order_relaxed); }
inline void resetPeakBytes() { g_peakBytes.store(liveBytes(), std::memory_order_relaxed); }
}  // namespace df::bench
