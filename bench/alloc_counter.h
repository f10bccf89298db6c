#pragma once
// Counts heap allocations made by the whole process, for allocations-per-frame figures.
#include <atomic>
#include <cstddef>

namespace df::bench {
extern std::atomic<size_t> g_allocations;
inline size_t allocations() { return g_allocations.load(std::memory_order_relaxed); }
}  // namespace df::bench
