#include "alloc_counter.h"

#include <cstdlib>
#include <new>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#define DF_COUNT_BYTES 1
#endif

namespace df::bench {
std::atomic<size_t> g_allocations{0};
std::atomic<size_t> g_liveBytes{0}, g_peakBytes{0};

bool countsBytes() {
#ifdef DF_COUNT_BYTES
    return true;
#else
    return false;
#endif
}
}  // namespace df::bench

namespace {
// Sizes are the allocator's own for each block. One that code got here and gives back with
// free() stays counted: the figures are differences over a stretch of the engine's work.
void held(void* p, bool taken) {
#ifdef DF_COUNT_BYTES
    const size_t n = malloc_usable_size(p);
    if (!taken) {
        df::bench::g_liveBytes.fetch_sub(n, std::memory_order_relaxed);
        return;
    }
    const size_t now = df::bench::g_liveBytes.fetch_add(n, std::memory_order_relaxed) + n;
    size_t peak = df::bench::g_peakBytes.load(std::memory_order_relaxed);
    while (now > peak && !df::bench::g_peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {}
#else
    (void)p;
    (void)taken;
#endif
}
}  // namespace

void* operator new(std::size_t n) {
    df::bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) {
        held(p, true);
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
    if (p) held(p, false);
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
