// The board's rules on the round alone: the chain, the touch end with its report, the fall
// and refill, the hint and the shuffle.
#include <algorithm>
#include <optional>
#include <random>
#include <vector>

#include "round_fixture.h"

namespace {

class RoundRulesTest : public RoundTest {};

TEST_F(RoundRulesTest, TheChainTakesTilesInLineWithTheLastOne) {
    struct Case {
        const char* name;
        std::vector<Cell> path;
        std::vector<Round::ChainStep> steps;  // of each move
        int chainLength;
        bool tapArmed, broken;
    };
    using S = Round::ChainStep;
    const Case cases[] = {
        {"a tap", {{0, 0}}, {}, 1, true, false},
        {"along row 0", {{0, 0}, {1, 0}, {2, 0}}, {S::Marked, S::Marked}, 3, false, false},
        {"round a corner", {{0, 0}, {1, 0}, {1, 1}}, {S::Marked, S::Marked}, 3, false, false},
        // (2, 1) shares neither the row nor the column of (1, 0).
        {"a diagonal step", {{0, 0}, {1, 0}, {2, 1}}, {S::Marked, S::Nothing}, 2, false, false},
        // Grey at (3, 0): the count starts again from none.
        {"through another colour",
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}},
         {S::Marked, S::Marked, S::Marked},
         0,
         false,
         false},
        {"back onto the chain", {{0, 0}, {1, 0}, {2, 0}, {0, 0}}, {S::Marked, S::Marked, S::Broken}, 0, false, true},
        {"the same tile again", {{0, 0}, {1, 0}, {1, 0}}, {S::Marked, S::Nothing}, 2, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        setUp();
        paintWithoutGroups();
        paint({"", "", "", "", "", "", "rr", "rrrg"});
        round.chainBeginsAt(k.path[0].first, k.path[0].second);
        std::vector<S> steps;
        for (size_t i = 1; i < k.path.size(); ++i)
            steps.push_back(round.chainMovesOnto(k.path[i].first, k.path[i].second));
        EXPECT_EQ(steps, k.steps);
        EXPECT_EQ(round.chainLength, k.chainLength);
        EXPECT_EQ(round.tapArmed, k.tapArmed);
        EXPECT_EQ(round.chainBroken, k.broken);
        EXPECT_TRUE(round.touchActive);
    }
}

// What a touch end reports comes in the order the board must show it: the bursts column by
// column, then the falls and new tiles, then the marks cleared.
TEST_F(RoundRulesTest, ATouchEndReportsTheChainTheFallsAndTheRefillInOrder) {
    struct Case {
        const char* name;
        std::vector<Cell> path;
        int score;
    };
    const Case cases[] = {
        {"three up column 0", {{0, 0}, {0, 1}, {0, 2}}, 180},
        {"five along row 0", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, 500},
        {"four round a corner", {{2, 0}, {3, 0}, {3, 1}, {3, 2}}, 240},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        setUp();
        manager = {};
        paintWithoutGroups();
        for (const Cell& at : k.path) put(at.first, at.second, "purple");
        drag(k.path);
        const Random48 before = random;
        round.clearEvents();
        lift();

        std::vector<Cell> sorted = k.path;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(cellsOf(Kind::ChainBurst), sorted);
        for (const RoundEvent& e : round.events()) {
            if (e.kind == Kind::ChainBurst) {
                EXPECT_EQ(e.colourId, 4);
            }
        }
        EXPECT_EQ(manager.currentScore, k.score);
        EXPECT_EQ(manager.roundCoins, 1);
        EXPECT_TRUE(full());
        // One new tile per tile gone, drawn in turn from the round's generator.
        Random48 draws = before;
        size_t spawned = 0;
        for (const RoundEvent& e : round.events()) {
            if (e.kind != Kind::Spawned) continue;
            EXPECT_EQ(e.tile, &plainTileKind(draws.next()));
            ++spawned;
        }
        EXPECT_EQ(spawned, k.path.size());
        const RoundEvents& events = round.events();
        size_t lastBurst = 0, firstFall = events.size();
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i].kind == Kind::ChainBurst) lastBurst = i;
            if (events[i].kind == Kind::Fell) firstFall = std::min(firstFall, i);
        }
        EXPECT_LT(lastBurst, firstFall);
        EXPECT_EQ(events.back().kind, Kind::ChainMarksCleared);
        EXPECT_EQ(round.chainLength, 0);
        EXPECT_FALSE(round.tapArmed);
        EXPECT_FALSE(round.touchActive);
    }
}

// The design's gravity, word for word: the first hole whose cell above holds a tile (or an
// empty spawn cell) drops its column by one, a tile is drawn for the top, and a nested pass
// starts over; when it returns the loop goes on.
struct ReferenceGrid {
    using Cell = Round::Cell;
    bool filled[Round::kColumns][Round::kRows] = {};
    std::vector<Cell> handled;
    void pass() {
        for (int c = 0; c < Round::kColumns; ++c) {
            for (int r = 0; r < Round::kRows; ++r) {
                if (filled[c][r]) continue;
                if (r != Round::kSpawnRow && !filled[c][r + 1]) continue;
                handled.push_back({c, r});
                for (int k = r; k < Round::kSpawnRow; ++k) {
                    if (!filled[c][k + 1]) continue;
                    filled[c][k] = true;
                    filled[c][k + 1] = false;
                }
                filled[c][Round::kSpawnRow] = true;
                pass();
            }
        }
    }
};

TEST_F(RoundRulesTest, TheFallAndRefillAreTheDesignsNestedPasses) {
    std::mt19937 holes(7);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        setUp(1700000000 + trial);
        ReferenceGrid reference;
        const int emptied = std::uniform_int_distribution<int>(1, 40)(holes);
        for (int c = 0; c < Round::kColumns; ++c) {
            for (int r = 0; r < Round::kRows; ++r) reference.filled[c][r] = true;
        }
        for (int i = 0; i < emptied; ++i) {
            const int c = std::uniform_int_distribution<int>(0, Round::kColumns - 1)(holes);
            const int r = std::uniform_int_distribution<int>(0, Round::kRows - 1)(holes);
            round.grid.clear(c, r);
            reference.filled[c][r] = false;
        }
        // Each survivor keeps its order in its column, at the bottom.
        std::vector<std::vector<Tile>> kept(Round::kColumns);
        for (int c = 0; c < Round::kColumns; ++c) {
            for (int r = 0; r < Round::kRows; ++r) {
                if (const Tile* t = round.grid.at(c, r)) kept[size_t(c)].push_back(*t);
            }
        }
        reference.pass();
        round.clearEvents();
        round.DroppingTiles();

        // Each hole handled reports its fall (a spawn cell has none) and then its new tile.
        std::vector<Cell> handled;
        std::optional<Cell> fell;
        for (const RoundEvent& e : round.events()) {
            if (e.kind == Kind::Fell) fell = Cell{e.column, e.row};
            if (e.kind != Kind::Spawned) continue;
            handled.push_back(fell.value_or(Cell{e.column, Round::kSpawnRow}));
            fell.reset();
        }
        EXPECT_EQ(handled, reference.handled);
        EXPECT_TRUE(full());
        for (int c = 0; c < Round::kColumns; ++c) {
            for (size_t r = 0; r < kept[size_t(c)].size(); ++r) {
                EXPECT_EQ(round.grid.at(c, int(r))->kind, kept[size_t(c)][r].kind) << c << "," << r;
            }
        }
    }
}

TEST_F(RoundRulesTest, TheHintWaitsForFiveIdleSecondsAndABlockedBoardIsShuffled) {
    struct Case {
        const char* name;
        bool group;
        int idleSeconds;
        bool touching;
        size_t blinks;
        bool shuffle;
    };
    const Case cases[] = {
        {"a group, long idle", true, 5, false, 3, false},
        {"a group, just touched", true, 4, false, 0, false},
        {"a group, a finger down", true, 9, true, 0, false},
        {"no group", false, 9, false, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        setUp();
        paintWithoutGroups();
        if (k.group) paint({"", "", "", "", "", "", "  b", " bb"});
        round.elapsedSeconds = 20;
        round.lastTouchEndSecond = 20 - k.idleSeconds;
        round.touchActive = k.touching;
        round.clearEvents();
        round.checkgridIsBlockd(20);
        EXPECT_EQ(count(Kind::HintBlink), k.blinks);
        EXPECT_EQ(count(Kind::ShuffleDue), k.shuffle ? 1u : 0u);
        if (k.group) {
            // The first tile in the grid's order with two matches, then its matches: above, then left.
            EXPECT_EQ(round.hintTiles, (std::vector<Cell>{{2, 0}, {2, 1}, {1, 0}}));
        } else {
            EXPECT_TRUE(round.hintTiles.empty());
        }
    }
}

TEST_F(RoundRulesTest, TheShuffleKeepsEveryColumnsTilesAndDrawsOnePlacePerCell) {
    setUp();
    paintWithoutGroups();
    std::vector<std::vector<const TileKind*>> before(Round::kColumns);
    for (int c = 0; c < Round::kColumns; ++c) {
        for (int r = 0; r < Round::kRows; ++r) before[size_t(c)].push_back(round.grid.at(c, r)->kind);
    }
    Random48 replay = random;
    round.clearEvents();
    round.JuggleGems();
    std::vector<std::vector<const TileKind*>> expected = before;
    for (int c = 0; c < Round::kColumns; ++c) {
        for (int r = 0; r < Round::kVisibleRows; ++r)
            std::swap(expected[size_t(c)][size_t(r)], expected[size_t(c)][size_t(replay.next() % 8)]);
    }
    for (int c = 0; c < Round::kColumns; ++c) {
        for (int r = 0; r < Round::kRows; ++r) EXPECT_EQ(round.grid.at(c, r)->kind, expected[size_t(c)][size_t(r)]);
    }
    EXPECT_EQ(count(Kind::Swapped), size_t(Round::kColumns * Round::kVisibleRows));
}

}  // namespace
