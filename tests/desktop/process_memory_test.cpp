#include "df_sdl/process_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#define DF_GLIBC_MALLOC 1
#endif

namespace {

void* touched(size_t n) {
    void* p = std::malloc(n);
    std::memset(p, 1, n);
    asm volatile("" : : "r"(p) : "memory");  // kept, not folded away with its free
    return p;
}

}  // namespace

// After a screen-sized picture is freed, a smaller picture still gets a mapping of its own,
// which goes back to the system when it is freed rather than staying in a heap.
TEST(ProcessMemoryTest, APictureFreedAfterABiggerOneGoesBackToTheSystem) {
#ifndef DF_GLIBC_MALLOC
    GTEST_SKIP() << "not glibc's allocator";
#else
    df::sdl::giveBigBlocksBack();
    std::free(touched(10u << 20));  // a 1080x2520 background
    const struct mallinfo2 before = mallinfo2();
    void* picture = touched(2u << 20);
    EXPECT_EQ(mallinfo2().hblks, before.hblks + 1);
    std::free(picture);
    const struct mallinfo2 after = mallinfo2();
    EXPECT_EQ(after.hblks, before.hblks);
    EXPECT_EQ(after.hblkhd, before.hblkhd);
#endif
}

// A frame's small blocks freed at the heap's top stay in the heap for the next frame instead
// of going back to the system and being faulted in again.
TEST(ProcessMemoryTest, AFramesSmallBlocksStayInTheHeapOnceFreed) {
#ifndef DF_GLIBC_MALLOC
    GTEST_SKIP() << "not glibc's allocator";
#else
    df::sdl::giveBigBlocksBack();
    std::vector<void*> blocks;
    for (int i = 0; i < 64; ++i) blocks.push_back(touched(64u << 10));  // 4 MiB, each under the mapping size
    const size_t held = mallinfo2().arena;
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
    EXPECT_GE(mallinfo2().arena + (1u << 20), held);
#endif
}
