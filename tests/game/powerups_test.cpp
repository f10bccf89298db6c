#include <climits>
#include <set>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "eng/audio.h"
#include "eng/progress_timer.h"

namespace {

class PowerUpsTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        startRound();
    }
    Box* placeKind(int c, int r, const char* name, int kind) {
        Box* t = place(c, r, name);
        t->powerKind = kind;
        return t;
    }
    int countKind(int kind) {
        int n = 0;
        for (int c = 0; c < 7; ++c)
            for (int r = 0; r < 9; ++r) n += (tile(c, r) && tile(c, r)->powerKind == kind) ? 1 : 0;
        return n;
    }
    int score() { return manager()->currentScore; }
    void tapCell(int c, int r) { runtime->tap(centre(c, r)); }
    // A chain of three in row 0, then the touch that clears it.
    void chainOfThree() {
        paintWithoutGroups();
        paint({".......", ".......", ".......", ".......", ".......", ".......", ".......", "rrr...."});
        drag({{0, 0}, {1, 0}, {2, 0}});
    }
};

TEST_F(PowerUpsTest, FourSuccessesMakeOneTimerTileAtATime) {
    for (int i = 0; i < 3; ++i) chainOfThree();
    EXPECT_EQ(countKind(Box::kTimer), 0);
    chainOfThree();
    EXPECT_EQ(countKind(Box::kTimer), 1);
    EXPECT_TRUE(board()->timerTileOnBoard);
    EXPECT_EQ(board()->timerTileSecond, board()->elapsedSeconds);
    EXPECT_EQ(runtime->audio().effectPlays("Sounds/MATCH 3 BEGNING FX OPT 2.mp3"), 1u);
    EXPECT_FLOAT_EQ(eng::Audio::get()->getEffectsVolume(), 1.0f);
    // Earned again while it is on the board: announced and spent, but no second tile.
    board()->timerStreak = 4;
    board()->powerUpChecks();
    EXPECT_EQ(countKind(Box::kTimer), 1);
    EXPECT_EQ(board()->timerStreak, 0);
    EXPECT_EQ(runtime->audio().effectPlays("Sounds/MATCH 3 BEGNING FX OPT 2.mp3"), 2u);
}

TEST_F(PowerUpsTest, AChainOfFiveMakesASuperTileAndFourDoesNot) {
    struct Case {
        std::string row;
        int length;
        int supers;
    };
    const Case cases[] = {{"rrrr...", 4, 0}, {"rrrrr..", 5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        paintWithoutGroups();
        paint({".......", ".......", ".......", ".......", ".......", ".......", ".......", c.row});
        std::vector<Cell> cells;
        for (int i = 0; i < c.length; ++i) cells.push_back({i, 0});
        const int before = countKind(Box::kSuper);
        drag(cells);
        EXPECT_EQ(countKind(Box::kSuper) - before, c.supers);
    }
}

TEST_F(PowerUpsTest, TwoSuperTilesInOneChainMakeABomberAndOneBonus) {
    struct Case {
        int supers;
        int bombers;
        int bonus;
    };
    const Case cases[] = {{1, 0, 150}, {2, 1, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.supers);
        paintWithoutGroups();
        paint({".......", ".......", ".......", ".......", ".......", ".......", ".......", "rrr...."});
        for (int i = 0; i < c.supers; ++i) placeKind(i, 0, "redSuper", Box::kSuper);
        const int bombersBefore = countKind(Box::kBomber);
        const int before = score();
        board()->insaneBonusOn = false;
        drag({{0, 0}, {1, 0}, {2, 0}});
        EXPECT_EQ(countKind(Box::kBomber) - bombersBefore, c.bombers);
        EXPECT_EQ(score() - before, 180 + c.bonus);
    }
}

TEST_F(PowerUpsTest, TwentyChainsOfThreeChargeALaneClearerForTheNextTick) {
    for (int i = 0; i < 19; ++i) chainOfThree();
    EXPECT_LT(board()->laneCharge, 1.0f);
    chainOfThree();
    EXPECT_GE(board()->laneCharge, 1.0f);
    EXPECT_EQ(countKind(Box::kLaneClearer), 0);  // not at the touch end
    ticks(1);
    EXPECT_EQ(countKind(Box::kLaneClearer), 1);
    EXPECT_FLOAT_EQ(board()->laneCharge, 0.0f);
}

TEST_F(PowerUpsTest, ATapWithoutAChainLowersAPositiveCharge) {
    board()->laneCharge = 0.3f;
    paintWithoutGroups();
    tapCell(3, 3);
    EXPECT_FLOAT_EQ(board()->laneCharge, 0.3f - 0.05f);
    board()->laneCharge = 0;
    tapCell(3, 3);
    EXPECT_FLOAT_EQ(board()->laneCharge, 0.0f);
}

TEST_F(PowerUpsTest, BomberBlastsItsBlockAndPays) {
    struct Case {
        int c, r;
        int cleared;
        bool insane;
    };
    const Case cases[] = {{3, 3, 9, false}, {0, 0, 4, false}, {6, 7, 4, false}, {3, 7, 6, false}, {3, 3, 9, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.c << "," << k.r << (k.insane ? " insane" : ""));
        paintWithoutGroups();
        placeKind(k.c, k.r, "bomberTile", Box::kBomber);
        board()->insaneBonusOn = k.insane;
        const int before = score();
        tapCell(k.c, k.r);
        EXPECT_EQ(score() - before, k.cleared * (k.insane ? 6000 : 600));
        EXPECT_EQ(board()->bombFired, 0);  // cleared with the touch
    }
}

TEST_F(PowerUpsTest, BomberBlastCountsAndLeavesTheSpawnRow) {
    paintWithoutGroups();
    Box* spawn = tile(3, 8);
    placeKind(3, 7, "bomberTile", Box::kBomber);
    board()->tapArmed = true;
    board()->tapDispatch(centre(3, 7));
    EXPECT_EQ(board()->bombClearedCount, 6);
    EXPECT_EQ(tile(3, 8), spawn);
    EXPECT_EQ(tile(3, 7), nullptr);
}

TEST_F(PowerUpsTest, TwoAdjacentBombersClearTwelveAndPayTheRunningCountTwice) {
    paintWithoutGroups();
    placeKind(2, 3, "bomberTile", Box::kBomber);
    placeKind(3, 3, "bomberTile", Box::kBomber);
    const int before = score();
    board()->tapArmed = true;
    board()->tapDispatch(centre(2, 3));
    EXPECT_EQ(board()->bombClearedCount, 12);
    EXPECT_EQ(score() - before, 12 * 600 * 2);
}

TEST_F(PowerUpsTest, LaneClearerSweepsItsRowThenItsColumn) {
    for (bool insane : {false, true}) {
        SCOPED_TRACE(insane);
        paintWithoutGroups();
        placeKind(3, 4, "laneClearer", Box::kLaneClearer);
        board()->insaneBonusOn = insane;
        const int lanes = session()->progress.global_CountLaneClear;
        const int before = score();
        board()->tapArmed = true;
        board()->tapDispatch(centre(3, 4));
        EXPECT_EQ(board()->laneClearedCount, 14);
        EXPECT_EQ(score() - before, 14 * (insane ? 2400 : 240));
        EXPECT_EQ(session()->progress.global_CountLaneClear, lanes + 1);
        board()->laneClearedCount = 0;
        board()->DroppingTiles();
    }
}

// A saved counter read from the store may already sit at the top of the range.
TEST_F(PowerUpsTest, SavedCountersStopAtTheTopOfTheRange) {
    paintWithoutGroups();
    placeKind(3, 4, "laneClearer", Box::kLaneClearer);
    session()->progress.global_CountLaneClear = INT_MAX;
    board()->tapArmed = true;
    board()->tapDispatch(centre(3, 4));
    EXPECT_EQ(board()->laneClearedCount, 14);
    EXPECT_EQ(session()->progress.global_CountLaneClear, INT_MAX);
}

TEST_F(PowerUpsTest, TimedTilesStayInSweepsButGoInBlasts) {
    paintWithoutGroups();
    placeKind(3, 4, "laneClearer", Box::kLaneClearer);
    Box* star = placeKind(0, 4, "StarPowerTile", Box::kStar);
    board()->starTileOnBoard = true;
    board()->tapArmed = true;
    board()->tapDispatch(centre(3, 4));
    EXPECT_EQ(tile(0, 4), star);
    board()->DroppingTiles();

    placeKind(5, 5, "bomberTile", Box::kBomber);
    placeKind(5, 6, "StarPowerTile", Box::kStar);
    board()->bombClearedCount = 0;
    board()->tapDispatch(centre(5, 5));
    EXPECT_EQ(board()->bombClearedCount, 9);
    EXPECT_TRUE(board()->starTileOnBoard);  // its flag stays until its expiry tick
}

TEST_F(PowerUpsTest, ATimerInsideABlastFires) {
    paintWithoutGroups();
    placeKind(3, 3, "bomberTile", Box::kBomber);
    placeKind(4, 4, "TimerTile", Box::kTimer);
    board()->timerTileOnBoard = true;
    board()->timerStreak = 3;
    board()->elapsedSeconds = 20;
    const int used = session()->progress.global_CountTimerUsed;
    board()->tapArmed = true;
    board()->tapDispatch(centre(3, 3));
    EXPECT_EQ(board()->elapsedSeconds, 13);
    EXPECT_EQ(board()->timerStreak, 0);
    EXPECT_FALSE(board()->timerTileOnBoard);
    EXPECT_EQ(board()->timerFired, Box::kTimer);
    EXPECT_EQ(board()->bombClearedCount, 8);  // the timer goes by its own effect, not counted
    EXPECT_EQ(session()->progress.global_CountTimerUsed, used + 1);
}

TEST_F(PowerUpsTest, WhatATapOnEachKindSetsBackAndCounts) {
    struct Case {
        const char* name;
        int kind;
        int InGameMainLayer::*streak;  // null: the kind keeps none
        bool streakKept;
        int InGameMainLayer::*fired;  // null: the kind marks none
        bool InGameMainLayer::*onBoard;
        int Progress::*saved;  // null: no saved counter counts it
    };
    const Case cases[] = {
        {"StarPowerTile", Box::kStar, &InGameMainLayer::starStreak, true, nullptr, &InGameMainLayer::starTileOnBoard,
         nullptr},
        {"RedColorRemonedTile", Box::kColourRemover, &InGameMainLayer::removerStreak, false,
         &InGameMainLayer::removerFired, &InGameMainLayer::removerTileOnBoard, nullptr},
        {"BigBombTileSilver", Box::kSplash, &InGameMainLayer::splashStreak, false, &InGameMainLayer::splashFired,
         &InGameMainLayer::splashTileOnBoard, &Progress::global_CountSplashUsed},
        {"TimerTile", Box::kTimer, &InGameMainLayer::timerStreak, false, &InGameMainLayer::timerFired,
         &InGameMainLayer::timerTileOnBoard, &Progress::global_CountTimerUsed},
        {"bomberTile", Box::kBomber, nullptr, false, &InGameMainLayer::bombFired, nullptr, nullptr},
        {"laneClearer", Box::kLaneClearer, nullptr, false, &InGameMainLayer::laneFired, nullptr,
         &Progress::global_CountLaneClear},
    };
    const int Progress::*counters[] = {&Progress::global_CountLaneClear, &Progress::global_CountTimerUsed,
                                       &Progress::global_CountStarUsed, &Progress::global_CountSplashUsed};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        paintWithoutGroups();
        placeKind(2, 2, k.name, k.kind);
        if (k.streak) board()->*k.streak = 3;
        if (k.onBoard) board()->*k.onBoard = true;
        int before[4];
        for (int i = 0; i < 4; ++i) before[i] = session()->progress.*counters[i];
        board()->elapsedSeconds = 20;
        board()->tapArmed = true;
        board()->tapDispatch(centre(2, 2));
        if (k.streak) {
            EXPECT_EQ(board()->*k.streak, k.streakKept ? 3 : 0);
        }
        if (k.fired) {
            EXPECT_EQ(board()->*k.fired, k.kind);
        }
        if (k.onBoard) {
            EXPECT_FALSE(board()->*k.onBoard);
        }
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(session()->progress.*counters[i] - before[i], counters[i] == k.saved ? 1 : 0) << "counter " << i;
        }
        board()->DroppingTiles();
        for (int* f : {&board()->bombFired, &board()->splashFired, &board()->laneFired, &board()->removerFired,
                       &board()->timerFired}) {
            *f = 0;
        }
    }
}

TEST_F(PowerUpsTest, ALaneClearerReachedByABlastSweepsButIsNoTap) {
    paintWithoutGroups();
    placeKind(3, 3, "bomberTile", Box::kBomber);
    placeKind(4, 4, "laneClearer", Box::kLaneClearer);
    const int lanes = session()->progress.global_CountLaneClear;
    board()->tapArmed = true;
    board()->tapDispatch(centre(3, 3));
    EXPECT_EQ(board()->laneFired, Box::kLaneClearer);
    EXPECT_EQ(session()->progress.global_CountLaneClear, lanes);  // only the player's taps count
    // The row and column of the lane clearer are swept, beyond the bomber's block.
    EXPECT_EQ(tile(0, 4), nullptr);
    EXPECT_EQ(tile(4, 0), nullptr);
    EXPECT_GT(board()->laneClearedCount, 0);
}

TEST_F(PowerUpsTest, StarClearsBothDiagonals) {
    struct Case {
        int c, r, cleared;
        bool insane;
    };
    const Case cases[] = {{2, 1, 9, false}, {0, 0, 7, false}, {2, 1, 9, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.c << "," << k.r);
        paintWithoutGroups();
        placeKind(k.c, k.r, "StarPowerTile", Box::kStar);
        board()->starTileOnBoard = true;
        board()->insaneBonusOn = k.insane;
        const int before = score();
        tapCell(k.c, k.r);
        EXPECT_EQ(score() - before, k.cleared * (k.insane ? 18000 : 1800));
        EXPECT_FALSE(board()->starTileOnBoard);
    }
}

TEST_F(PowerUpsTest, StarLeavesOtherPowerTilesOnItsDiagonals) {
    paintWithoutGroups();
    placeKind(2, 1, "StarPowerTile", Box::kStar);
    Box* bomber = placeKind(4, 3, "bomberTile", Box::kBomber);
    board()->tapArmed = true;
    board()->tapDispatch(centre(2, 1));
    EXPECT_EQ(board()->starClearedCount, 8);
    EXPECT_EQ(bomber->powerKind, Box::kBomber);
    EXPECT_EQ(board()->bombFired, 0);
}

TEST_F(PowerUpsTest, ColourRemoverClearsItsColourOrOnlyItself) {
    // Red → red, Blue → grey, Yellow → brown, Purple → purple.
    struct Case {
        const char* name;
        char target;
    };
    const Case cases[] = {{"RedColorRemonedTile", 'r'},
                          {"BlueColorRemonedTile", 'g'},
                          {"YellowColorRemonedTile", 'b'},
                          {"PurpleColorRemonedTile", 'p'}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A board of one other colour, with three tiles of the target.
        const char other = k.target == 'r' ? 'g' : 'r';
        const std::string full(7, other);
        paint({full, full, full, full, full, full, full, full});
        for (int c = 0; c < 7; ++c) place(c, 8, colourName(other));
        const std::string three = std::string(3, k.target) + std::string(4, other);
        paint({three, full, full, full, full, full, full, full});
        placeKind(6, 0, k.name, Box::kColourRemover);
        const int before = score();
        tapCell(6, 0);
        EXPECT_EQ(score() - before, 4 * 1200);
    }
    paint({"rrrrrrr", "rrrrrrr", "rrrrrrr", "rrrrrrr", "rrrrrrr", "rrrrrrr", "rrrrrrr", "rrrrrrr"});
    for (int c = 0; c < 7; ++c) place(c, 8, "red");
    placeKind(3, 3, "PurpleColorRemonedTile", Box::kColourRemover);
    board()->insaneBonusOn = false;
    const int before = score();
    tapCell(3, 3);
    EXPECT_EQ(score() - before, 1200);
}

TEST_F(PowerUpsTest, SplashAtOneOneClearsItsTwoBlocksAndPaints) {
    const std::set<Cell> flat = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2},
                                 {2, 3}, {3, 3}, {4, 3}, {5, 3}, {2, 4}, {3, 4}, {4, 4}, {5, 4}};
    const std::set<Cell> upright = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2},
                                    {2, 3}, {3, 3}, {2, 4}, {3, 4}, {2, 5}, {3, 5}, {2, 6}, {3, 6}};
    std::set<std::set<Cell>> seen;
    for (int attempt = 0; attempt < 12 && seen.size() < 2; ++attempt) {
        paintWithoutGroups();
        placeKind(1, 1, "BigBombTileBrown", Box::kSplash);  // paints brown
        // Held so that no new tile can take a cleared tile's address.
        eng::RefPtr<Box> before[7][9];
        for (int c = 0; c < 7; ++c)
            for (int r = 0; r < 9; ++r) before[c][r] = tile(c, r);
        board()->tapArmed = true;
        board()->tapDispatch(centre(1, 1));
        std::set<Cell> changed;
        for (int c = 0; c < 7; ++c) {
            for (int r = 0; r < 9; ++r) {
                ASSERT_NE(tile(c, r), nullptr);
                if (tile(c, r) != before[c][r].get()) {
                    changed.insert({c, r});
                    EXPECT_EQ(tile(c, r)->kindName(), "brown");
                }
            }
        }
        EXPECT_TRUE(changed == flat || changed == upright);
        seen.insert(changed);
        EXPECT_EQ(board()->splashDepth, 0);
    }
    EXPECT_EQ(seen.size(), 2u);  // both second blocks come up
}

TEST_F(PowerUpsTest, ATimerFiredAtFiftyEightEndsTheRoundNineTicksLater) {
    board()->elapsedSeconds = 58;
    paintWithoutGroups();
    placeKind(3, 3, "TimerTile", Box::kTimer);
    board()->timerBar->setPercentage(50);
    tapCell(3, 3);
    EXPECT_EQ(board()->elapsedSeconds, 51);
    EXPECT_NEAR(board()->timerBar->getPercentage(), 50 + 35.0 / 3, 1e-4);
    ticks(8);
    EXPECT_TRUE(manager()->isGameActive);
    ticks(1);
    EXPECT_FALSE(manager()->isGameActive);
}

TEST_F(PowerUpsTest, TimedTilesRetireAfterTheirTicks) {
    struct Case {
        void (InGameMainLayer::*generate)();
        int kind;
        int lifetime;
    };
    const Case cases[] = {{&InGameMainLayer::GenerateTimerPower, Box::kTimer, 5},
                          {&InGameMainLayer::GenerateStarPower, Box::kStar, 3},
                          {&InGameMainLayer::GenerateSpalshPower, Box::kSplash, 3},
                          {&InGameMainLayer::GenerateSameTileRemove, Box::kColourRemover, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        paintWithoutGroups();
        (board()->*k.generate)();
        ASSERT_EQ(countKind(k.kind), 1);
        ticks(k.lifetime - 1);
        EXPECT_EQ(countKind(k.kind), 1);
        ticks(1);
        EXPECT_EQ(countKind(k.kind), 0);
        for (int c = 0; c < 7; ++c)
            for (int r = 0; r < 9; ++r) EXPECT_NE(tile(c, r), nullptr);
    }
}

TEST_F(PowerUpsTest, SwitchesGateTheTimedKinds) {
    struct Case {
        bool PowerUpSwitches::*sw;
        int InGameMainLayer::*streak;
        int at;
        int kind;
    };
    const Case cases[] = {
        {&PowerUpSwitches::timerBonusOn, &InGameMainLayer::timerStreak, 4, Box::kTimer},
        {&PowerUpSwitches::splashBonusOn, &InGameMainLayer::splashStreak, 5, Box::kSplash},
        {&PowerUpSwitches::starBonusOn, &InGameMainLayer::starStreak, 4, Box::kStar},
        {&PowerUpSwitches::destroyerBonusOn, &InGameMainLayer::removerStreak, 6, Box::kColourRemover}};
    for (const Case& k : cases) {
        for (bool on : {false, true}) {
            SCOPED_TRACE(testing::Message() << k.kind << (on ? " on" : " off"));
            paintWithoutGroups();
            board()->timerTileOnBoard = board()->splashTileOnBoard = false;
            board()->starTileOnBoard = board()->removerTileOnBoard = false;
            session()->switches.*k.sw = on;
            board()->*k.streak = k.at;
            board()->chainLength = 0;
            board()->superTilesCleared = 0;
            board()->powerUpChecks();
            EXPECT_EQ(countKind(k.kind), on ? 1 : 0);
            EXPECT_EQ(board()->*k.streak, on ? 0 : k.at);
        }
    }
}

TEST_F(PowerUpsTest, AGeneratorWithNoPlainTileInRangeMakesNothing) {
    paintWithoutGroups();
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 5; ++r) placeKind(c, r, "laneClearer", Box::kLaneClearer);
    board()->GenerateStarPower();
    EXPECT_EQ(countKind(Box::kStar), 0);
    EXPECT_FALSE(board()->starTileOnBoard);
}

TEST_F(PowerUpsTest, ATapOnASharedEdgeSetsOffOneTile) {
    paintWithoutGroups();
    placeKind(2, 3, "TimerTile", Box::kTimer);
    placeKind(3, 3, "TimerTile", Box::kTimer);
    board()->elapsedSeconds = 30;
    const eng::Vec2 edge = (centre(2, 3) + centre(3, 3)) * 0.5f;
    board()->tapArmed = true;
    board()->tapDispatch(edge);
    EXPECT_EQ(board()->elapsedSeconds, 23);
    EXPECT_EQ(countKind(Box::kTimer), 1);
}

TEST_F(PowerUpsTest, InsaneSuperBonus) {
    paintWithoutGroups();
    paint({".......", ".......", ".......", ".......", ".......", ".......", ".......", "rrr...."});
    placeKind(0, 0, "redSuper", Box::kSuper);
    board()->insaneBonusOn = true;
    const int before = score();
    drag({{0, 0}, {1, 0}, {2, 0}});
    EXPECT_EQ(score() - before, 360 + 1500);
}

}  // namespace
