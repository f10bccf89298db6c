#include "model/random48.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

namespace {

// The C library's own generator is the reference: from each seed, the same numbers.
TEST(Random48Test, DrawsWhatTheCLibraryDrawsFromTheSameSeed) {
    // Whole seconds of today's clocks, the edges of 32 bits, and seeds wider than 32 bits,
    // of which only the low half counts.
    const long seeds[] = {0,       1,  4242,           1700000000, 1234567890,   INT_MAX,
                          INT_MIN, -1, 0x7FFFFFFFFFFL, LONG_MAX,   LONG_MIN + 7, 0x1234567890ABL};
    for (long seed : seeds) {
        SCOPED_TRACE(seed);
        Random48 ours;
        ours.seed(seed);
        srand48(seed);
        for (int i = 0; i < 2000; ++i) ASSERT_EQ(ours.next(), lrand48()) << "draw " << i;
    }
}

TEST(Random48Test, SeedingAgainStartsTheSequenceAgain) {
    Random48 g;
    g.seed(1700000000);
    const long first = g.next();
    for (int i = 0; i < 100; ++i) g.next();
    g.seed(1700000000);
    EXPECT_EQ(g.next(), first);
}

// Two games in one process each draw their own sequence, however their draws interleave.
TEST(Random48Test, GeneratorsDoNotShareAState) {
    Random48 a, b, aloneA, aloneB;
    a.seed(1);
    aloneA.seed(1);
    b.seed(2);
    aloneB.seed(2);
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(a.next(), aloneA.next());
        if (i % 3 == 0) {
            ASSERT_EQ(b.next(), aloneB.next());
        }
    }
}

}  // namespace
