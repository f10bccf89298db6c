/*
 * Checks how the special tiles of a matching game are earned, fired, paid for and retired. A test
 * paints a known board, often puts a power tile on it, then acts through a full touch, a direct
 * tapDispatch or a Round method passed to run. A direct dispatch relies on tapArmed being set and
 * leaves holes, fired marks and cleared counts behind to be read. The round and the saved progress
 * live on through the cases of a loop, so many checks compare with a value taken just before.
 */
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "eng/audio.h"
#include "eng/progress_timer.h"

namespace {

// Puts a test into a running round on a board of columns 0 to 6 and rows 0 to 8. paint takes eight
// rows, highest first, so its last string is row 0 and the spawn row, 8, is outside its reach.
class PowerUpsTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        startRound();
    }
    Box* placeKind(int c, int r, const char* name, int kind) { return place(c, r, name, kind); }
    // The spawn row is counted too. An empty cell is skipped before roundTile is read, so this
    // also works while holes are open.
    int countKind(int kind) {
        int n = 0;
        for (int c = 0; c < 7; ++c)
            for (int r = 0; r < 9; ++r) n += (tile(c, r) && roundTile(c, r)->powerKind == kind) ? 1 : 0;
        return n;
    }
    int score() { return manager()->currentScore; }
    // Runs the whole touch, its end included, so marks such as bombFired are already back at zero
    // when it returns.
    void tapCell(int c, int r) { runtime->tap(centre(c, r)); }
    // A chain of three in row 0, then the touch that clears it.
    void chainOfThree() {
        // The group-free board comes first; the dots then keep its cells while three reds go into
        // row 0. Repainting here lets a test repeat the same success whatever the last one left.
        paintWithoutGroups();
        paint({".......", ".......", ".......", ".......", ".......", ".......", ".......", "rrr...."});
        drag({{0, 0}, {1, 0}, {2, 0}});
    }
};

TEST_F(PowerUpsTest, FourSuccessesMakeOneTimerTileAtATime) {
    // Three successes leave the streak one short of the four that a timer tile costs.
    for (int i = 0; i < 3; ++i) chainOfThree();
    EXPECT_EQ(countKind(Tile::kTimer), 0);
    chainOfThree();
    EXPECT_EQ(countKind(Tile::kTimer), 1);
    EXPECT_TRUE(round().timerTileOnBoard);
    EXPECT_EQ(round().timerTileSecond, round().elapsedSeconds);
    EXPECT_EQ(runtime->audio().effectPlays("Sounds/MATCH 3 BEGNING FX OPT 2.mp3"), 1u);
    EXPECT_FLOAT_EQ(eng::Audio::get()->getEffectsVolume(), 1.0f);
    // Earned again while it is on the board: announced and spent, but no second tile.
    round().timerStreak = 4;
    run([](Round& r) { r.powerUpChecks(); });
    EXPECT_EQ(countKind(Tile::kTimer), 1);
    EXPECT_EQ(round().timerStreak, 0);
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
        const int before = countKind(Tile::kSuper);
        drag(cells);
        EXPECT_EQ(countKind(Tile::kSuper) - before, c.supers);
    }
}

TEST_F(PowerUpsTest, TwoSuperTilesInOneChainMakeABomberAndOneBonus) {
    struct Case {
        int supers;
        int bombers;
        int bonus;
    };
    // Three plain tiles pay 60 each, so 180. One super tile adds 150; a second one adds a bomber
    // but no further 150, so both cases end at 330.
    const Case cases[] = {{1, 0, 150}, {2, 1, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.supers);
        paintWithoutGroups();
        paint({".......", ".......", ".......", ".......", ".......", ".......", ".......", "rrr...."});
        for (int i = 0; i < c.supers; ++i) placeKind(i, 0, "redSuper", Tile::kSuper);
        const int bombersBefore = countKind(Tile::kBomber);
        const int before = score();
        // With the insane bonus such a chain pays 360 and 1500, so it is held off for 180 and 150
        // to apply.
        round().insaneBonusOn = false;
        drag({{0, 0}, {1, 0}, {2, 0}});
        EXPECT_EQ(countKind(Tile::kBomber) - bombersBefore, c.bombers);
        EXPECT_EQ(score() - before, 180 + c.bonus);
    }
}

TEST_F(PowerUpsTest, TwentyChainsOfThreeChargeALaneClearerForTheNextTick) {
    for (int i = 0; i < 19; ++i) chainOfThree();
    EXPECT_LT(round().laneCharge, 1.0f);
    chainOfThree();
    EXPECT_GE(round().laneCharge, 1.0f);
    EXPECT_EQ(countKind(Tile::kLaneClearer), 0);  // not at the touch end
    // The tick turns the full charge into a tile and spends it, so one charge gives one lane
    // clearer.
    ticks(1);
    EXPECT_EQ(countKind(Tile::kLaneClearer), 1);
    EXPECT_FLOAT_EQ(round().laneCharge, 0.0f);
}

// A tap that clears nothing costs 0.05 of the charge, here 0.3 down to 0.25, and an empty charge
// stays at zero instead of turning negative.
TEST_F(PowerUpsTest, ATapWithoutAChainLowersAPositiveCharge) {
    round().laneCharge = 0.3f;
    paintWithoutGroups();
    tapCell(3, 3);
    EXPECT_FLOAT_EQ(round().laneCharge, 0.3f - 0.05f);
    round().laneCharge = 0;
    tapCell(3, 3);
    EXPECT_FLOAT_EQ(round().laneCharge, 0.0f);
}

TEST_F(PowerUpsTest, BomberBlastsItsBlockAndPays) {
    struct Case {
        int c, r;
        int cleared;
        bool insane;
    };
    // The blast is the 3 by 3 block around the bomber, cut off at columns 0 to 6 and rows 0 to 7.
    // In the middle that is 9 tiles; the corners (0,0) and (6,7) leave 2 by 2; at (3,7) the row
    // above is the spawn row, which leaves 3 by 2, so 6.
    const Case cases[] = {{3, 3, 9, false}, {0, 0, 4, false}, {6, 7, 4, false}, {3, 7, 6, false}, {3, 3, 9, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.c << "," << k.r << (k.insane ? " insane" : ""));
        paintWithoutGroups();
        placeKind(k.c, k.r, "bomberTile", Tile::kBomber);
        round().insaneBonusOn = k.insane;
        const int before = score();
        tapCell(k.c, k.r);
        // The bomber's own tile is paid as well: 9 times 600 is 5400, or 54000 with the insane
        // bonus.
        EXPECT_EQ(score() - before, k.cleared * (k.insane ? 6000 : 600));
        EXPECT_EQ(round().bombFired, 0);  // cleared with the touch
    }
}

TEST_F(PowerUpsTest, BomberBlastCountsAndLeavesTheSpawnRow) {
    paintWithoutGroups();
    Box* spawn = tile(3, 8);
    placeKind(3, 7, "bomberTile", Tile::kBomber);
    round().tapArmed = true;
    tapDispatch(centre(3, 7));
    EXPECT_EQ(round().bombClearedCount, 6);
    EXPECT_EQ(tile(3, 8), spawn);
    // No drop has run after the direct dispatch, so the bomber's cell is still a hole.
    EXPECT_EQ(tile(3, 7), nullptr);
}

// The blocks cover columns 1 to 3 and 2 to 4 on rows 2 to 4. Together that is 4 by 3, so 12 tiles,
// with the 6 shared ones counted once. The full 12 are then paid twice, 14400 in sum, not the
// 10800 of two separate blasts of 9.
TEST_F(PowerUpsTest, TwoAdjacentBombersClearTwelveAndPayTheRunningCountTwice) {
    paintWithoutGroups();
    placeKind(2, 3, "bomberTile", Tile::kBomber);
    placeKind(3, 3, "bomberTile", Tile::kBomber);
    const int before = score();
    round().tapArmed = true;
    tapDispatch(centre(2, 3));
    EXPECT_EQ(round().bombClearedCount, 12);
    EXPECT_EQ(score() - before, 12 * 600 * 2);
}

// Row 4 gives 7 tiles and column 3 gives 8, from rows 0 to 7. The crossing cell counts once, so
// 14, which pays 3360, or 33600 with the insane bonus.
TEST_F(PowerUpsTest, LaneClearerSweepsItsRowThenItsColumn) {
    for (bool insane : {false, true}) {
        SCOPED_TRACE(insane);
        paintWithoutGroups();
        placeKind(3, 4, "laneClearer", Tile::kLaneClearer);
        round().insaneBonusOn = insane;
        const int lanes = session()->progress.global_CountLaneClear;
        const int before = score();
        round().tapArmed = true;
        tapDispatch(centre(3, 4));
        EXPECT_EQ(round().laneClearedCount, 14);
        EXPECT_EQ(score() - before, 14 * (insane ? 2400 : 240));
        EXPECT_EQ(session()->progress.global_CountLaneClear, lanes + 1);
        // The direct dispatch leaves its count standing and the lanes empty. Without these two
        // steps the second pass would start on top of the first 14.
        round().laneClearedCount = 0;
        run([](Round& r) { r.DroppingTiles(); });
    }
}

// A saved counter read from the store may already sit at the top of the range.
TEST_F(PowerUpsTest, SavedCountersStopAtTheTopOfTheRange) {
    paintWithoutGroups();
    placeKind(3, 4, "laneClearer", Tile::kLaneClearer);
    // One more would overflow a signed int, which is undefined in C++. The counter must stay put
    // while the sweep still clears its 14 tiles.
    session()->progress.global_CountLaneClear = INT_MAX;
    round().tapArmed = true;
    tapDispatch(centre(3, 4));
    EXPECT_EQ(round().laneClearedCount, 14);
    EXPECT_EQ(session()->progress.global_CountLaneClear, INT_MAX);
}

TEST_F(PowerUpsTest, TimedTilesStayInSweepsButGoInBlasts) {
    paintWithoutGroups();
    placeKind(3, 4, "laneClearer", Tile::kLaneClearer);
    Box* star = placeKind(0, 4, "StarPowerTile", Tile::kStar);
    round().starTileOnBoard = true;
    round().tapArmed = true;
    tapDispatch(centre(3, 4));
    EXPECT_EQ(tile(0, 4), star);
    // Fills the swept lanes, so that the blast below finds a full block and can count 9.
    run([](Round& r) { r.DroppingTiles(); });

    placeKind(5, 5, "bomberTile", Tile::kBomber);
    placeKind(5, 6, "StarPowerTile", Tile::kStar);
    round().bombClearedCount = 0;
    tapDispatch(centre(5, 5));
    EXPECT_EQ(round().bombClearedCount, 9);
    EXPECT_TRUE(round().starTileOnBoard);  // its flag stays until its expiry tick
}

TEST_F(PowerUpsTest, ATimerInsideABlastFires) {
    paintWithoutGroups();
    placeKind(3, 3, "bomberTile", Tile::kBomber);
    // This is a corner of the bomber's block, columns 2 to 4 by rows 2 to 4, so the blast reaches
    // the timer without a tap.
    placeKind(4, 4, "TimerTile", Tile::kTimer);
    round().timerTileOnBoard = true;
    round().timerStreak = 3;
    round().elapsedSeconds = 20;
    const int used = session()->progress.global_CountTimerUsed;
    round().tapArmed = true;
    tapDispatch(centre(3, 3));
    // A timer takes 7 seconds off the clock, so 20 becomes 13. Its saved counter rises too,
    // although the tap was on the bomber.
    EXPECT_EQ(round().elapsedSeconds, 13);
    EXPECT_EQ(round().timerStreak, 0);
    EXPECT_FALSE(round().timerTileOnBoard);
    EXPECT_EQ(round().timerFired, Tile::kTimer);
    EXPECT_EQ(round().bombClearedCount, 8);  // the timer goes by its own effect, not counted
    EXPECT_EQ(session()->progress.global_CountTimerUsed, used + 1);
}

TEST_F(PowerUpsTest, WhatATapOnEachKindSetsBackAndCounts) {
    struct Case {
        const char* name;
        int kind;
        int Round::*streak;  // null: the kind keeps none
        // Whether a streak of 3 survives the tap, which is true for the star alone.
        bool streakKept;
        int Round::*fired;  // null: the kind marks none
        bool Round::*onBoard;
        int Progress::*saved;  // null: no saved counter counts it
    };
    const Case cases[] = {
        {"StarPowerTile", Tile::kStar, &Round::starStreak, true, nullptr, &Round::starTileOnBoard, nullptr},
        {"RedColorRemonedTile", Tile::kColourRemover, &Round::removerStreak, false, &Round::removerFired,
         &Round::removerTileOnBoard, nullptr},
        {"BigBombTileSilver", Tile::kSplash, &Round::splashStreak, false, &Round::splashFired,
         &Round::splashTileOnBoard, &Progress::global_CountSplashUsed},
        {"TimerTile", Tile::kTimer, &Round::timerStreak, false, &Round::timerFired, &Round::timerTileOnBoard,
         &Progress::global_CountTimerUsed},
        {"bomberTile", Tile::kBomber, nullptr, false, &Round::bombFired, nullptr, nullptr},
        {"laneClearer", Tile::kLaneClearer, nullptr, false, &Round::laneFired, nullptr,
         &Progress::global_CountLaneClear},
    };
    // Each case compares all four, so raising the wrong counter fails as well. A null saved equals
    // none of them, so no counter may move: that is how a star tap is held to leaving
    // global_CountStarUsed alone.
    const int Progress::*counters[] = {&Progress::global_CountLaneClear, &Progress::global_CountTimerUsed,
                                       &Progress::global_CountStarUsed, &Progress::global_CountSplashUsed};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        paintWithoutGroups();
        placeKind(2, 2, k.name, k.kind);
        if (k.streak) round().*k.streak = 3;
        if (k.onBoard) round().*k.onBoard = true;
        int before[4];
        for (int i = 0; i < 4; ++i) before[i] = session()->progress.*counters[i];
        round().elapsedSeconds = 20;
        round().tapArmed = true;
        tapDispatch(centre(2, 2));
        if (k.streak) {
            EXPECT_EQ(round().*k.streak, k.streakKept ? 3 : 0);
        }
        if (k.fired) {
            EXPECT_EQ(round().*k.fired, k.kind);
        }
        if (k.onBoard) {
            EXPECT_FALSE(round().*k.onBoard);
        }
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(session()->progress.*counters[i] - before[i], counters[i] == k.saved ? 1 : 0) << "counter " << i;
        }
        // The next case needs a full board and cleared marks, and a direct dispatch leaves
        // neither.
        run([](Round& r) { r.DroppingTiles(); });
        for (int* f : {&round().bombFired, &round().splashFired, &round().laneFired, &round().removerFired,
                       &round().timerFired}) {
            *f = 0;
        }
    }
}

TEST_F(PowerUpsTest, ALaneClearerReachedByABlastSweepsButIsNoTap) {
    paintWithoutGroups();
    placeKind(3, 3, "bomberTile", Tile::kBomber);
    // A corner of the bomber's block, so the blast sets it off. A timer reached this way still
    // adds to its saved counter; a lane clearer does not.
    placeKind(4, 4, "laneClearer", Tile::kLaneClearer);
    const int lanes = session()->progress.global_CountLaneClear;
    round().tapArmed = true;
    tapDispatch(centre(3, 3));
    EXPECT_EQ(round().laneFired, Tile::kLaneClearer);
    EXPECT_EQ(session()->progress.global_CountLaneClear, lanes);  // only the player's taps count
    // The row and column of the lane clearer are swept, beyond the bomber's block.
    EXPECT_EQ(tile(0, 4), nullptr);
    EXPECT_EQ(tile(4, 0), nullptr);
    EXPECT_GT(round().laneClearedCount, 0);
}

TEST_F(PowerUpsTest, StarClearsBothDiagonals) {
    struct Case {
        int c, r, cleared;
        bool insane;
    };
    // From (2,1) the diagonals hold 4 cells up to (6,5), 2 up to (0,3), and one each at (1,0) and
    // (3,0); with the star itself that is 9, worth 16200 at the normal rate. From (0,0) one
    // diagonal runs to (6,6), so 7.
    const Case cases[] = {{2, 1, 9, false}, {0, 0, 7, false}, {2, 1, 9, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.c << "," << k.r);
        paintWithoutGroups();
        placeKind(k.c, k.r, "StarPowerTile", Tile::kStar);
        round().starTileOnBoard = true;
        round().insaneBonusOn = k.insane;
        const int before = score();
        tapCell(k.c, k.r);
        EXPECT_EQ(score() - before, k.cleared * (k.insane ? 18000 : 1800));
        EXPECT_FALSE(round().starTileOnBoard);
    }
}

TEST_F(PowerUpsTest, StarLeavesOtherPowerTilesOnItsDiagonals) {
    paintWithoutGroups();
    placeKind(2, 1, "StarPowerTile", Tile::kStar);
    // Two steps along a diagonal. The star would clear 9 from (2,1); the bomber is passed over,
    // which leaves 8, and it does not fire.
    Box* bomber = placeKind(4, 3, "bomberTile", Tile::kBomber);
    round().tapArmed = true;
    tapDispatch(centre(2, 1));
    EXPECT_EQ(round().starClearedCount, 8);
    EXPECT_EQ(tile(4, 3), bomber);
    EXPECT_EQ(roundTile(4, 3)->powerKind, Tile::kBomber);
    EXPECT_EQ(round().bombFired, 0);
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
        // paint stops at row 7, so the spawn row is filled separately. The target colour is then
        // on the three tiles painted next and nowhere else.
        for (int c = 0; c < 7; ++c) place(c, 8, colourName(other));
        const std::string three = std::string(3, k.target) + std::string(4, other);
        paint({three, full, full, full, full, full, full, full});
        placeKind(6, 0, k.name, Tile::kColourRemover);
        const int before = score();
        tapCell(6, 0);
        EXPECT_EQ(score() - before, 4 * 1200);
    }
    paint({"rrrrrrr", "rrrrrrr", "rrrrrrr", "rrrrrrr", "rrrrrrr", "rrrrrrr", "rrrrrrr", "rrrrrrr"});
    for (int c = 0; c < 7; ++c) place(c, 8, "red");
    // This board has no purple, so the remover clears itself alone and pays a single 1200.
    placeKind(3, 3, "PurpleColorRemonedTile", Tile::kColourRemover);
    round().insaneBonusOn = false;
    const int before = score();
    tapCell(3, 3);
    EXPECT_EQ(score() - before, 1200);
}

TEST_F(PowerUpsTest, SplashAtOneOneClearsItsTwoBlocksAndPaints) {
    // Both sets share the block of columns 1 to 4 by rows 1 and 2. Above it comes either a second
    // 4 by 2 block, shifted one column, or a 2 by 4 block on columns 2 and 3: 16 cells either way.
    const std::set<Cell> flat = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2},
                                 {2, 3}, {3, 3}, {4, 3}, {5, 3}, {2, 4}, {3, 4}, {4, 4}, {5, 4}};
    const std::set<Cell> upright = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2},
                                    {2, 3}, {3, 3}, {2, 4}, {3, 4}, {2, 5}, {3, 5}, {2, 6}, {3, 6}};
    std::set<std::set<Cell>> seen;
    // The shape of the second block varies from one splash to the next, so this repeats until both
    // were seen, with 12 tries as the limit.
    for (int attempt = 0; attempt < 12 && seen.size() < 2; ++attempt) {
        paintWithoutGroups();
        placeKind(1, 1, "BigBombTileBrown", Tile::kSplash);  // paints brown
        // Held so that no new tile can take a cleared tile's address.
        eng::RefPtr<Box> before[7][9];
        for (int c = 0; c < 7; ++c)
            for (int r = 0; r < 9; ++r) before[c][r] = tile(c, r);
        round().tapArmed = true;
        tapDispatch(centre(1, 1));
        std::set<Cell> changed;
        for (int c = 0; c < 7; ++c) {
            for (int r = 0; r < 9; ++r) {
                ASSERT_NE(tile(c, r), nullptr);
                // A different address shows that the tile was replaced. The colour alone would
                // not, since a cell may have been brown before.
                if (tile(c, r) != before[c][r].get()) {
                    changed.insert({c, r});
                    EXPECT_EQ(tile(c, r)->kindName(), "brown");
                }
            }
        }
        EXPECT_TRUE(changed == flat || changed == upright);
        seen.insert(changed);
        EXPECT_EQ(round().splashDepth, 0);
    }
    EXPECT_EQ(seen.size(), 2u);  // both second blocks come up
}

TEST_F(PowerUpsTest, ATimerFiredAtFiftyEightEndsTheRoundNineTicksLater) {
    round().elapsedSeconds = 58;
    paintWithoutGroups();
    placeKind(3, 3, "TimerTile", Tile::kTimer);
    board()->timerBar->setPercentage(50);
    tapCell(3, 3);
    // 58 less 7 is 51, and the bar regains 7 of 60 seconds, 35/3 percent, to reach about 61.67.
    // Eight ticks from 51 give 59 with the game still on; the ninth gives 60 and ends it.
    EXPECT_EQ(round().elapsedSeconds, 51);
    EXPECT_NEAR(board()->timerBar->getPercentage(), 50 + 35.0 / 3, 1e-4);
    ticks(8);
    EXPECT_TRUE(manager()->isGameActive);
    ticks(1);
    EXPECT_FALSE(manager()->isGameActive);
}

TEST_F(PowerUpsTest, TimedTilesRetireAfterTheirTicks) {
    struct Case {
        void (Round::*generate)();
        int kind;
        // Ticks until the tile goes; one tick earlier it must still be there.
        int lifetime;
    };
    const Case cases[] = {{&Round::GenerateTimerPower, Tile::kTimer, 5},
                          {&Round::GenerateStarPower, Tile::kStar, 3},
                          {&Round::GenerateSpalshPower, Tile::kSplash, 3},
                          {&Round::GenerateSameTileRemove, Tile::kColourRemover, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        paintWithoutGroups();
        run([&k](Round& r) { (r.*k.generate)(); });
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
        int Round::*streak;
        int at;
        int kind;
    };
    const Case cases[] = {{&PowerUpSwitches::timerBonusOn, &Round::timerStreak, 4, Tile::kTimer},
                          {&PowerUpSwitches::splashBonusOn, &Round::splashStreak, 5, Tile::kSplash},
                          {&PowerUpSwitches::starBonusOn, &Round::starStreak, 4, Tile::kStar},
                          {&PowerUpSwitches::destroyerBonusOn, &Round::removerStreak, 6, Tile::kColourRemover}};
    for (const Case& k : cases) {
        for (bool on : {false, true}) {
            SCOPED_TRACE(testing::Message() << k.kind << (on ? " on" : " off"));
            paintWithoutGroups();
            // A raised flag can hold back a new tile, as the timer test above shows, so a flag
            // from an earlier pass must not hide what the switch does.
            round().timerTileOnBoard = round().splashTileOnBoard = false;
            round().starTileOnBoard = round().removerTileOnBoard = false;
            session()->switches.*k.sw = on;
            round().*k.streak = k.at;
            // Leaves no long chain or super tiles for powerUpChecks to reward besides the streak.
            round().chainLength = 0;
            round().superTilesCleared = 0;
            run([](Round& r) { r.powerUpChecks(); });
            EXPECT_EQ(countKind(k.kind), on ? 1 : 0);
            // With the switch off the streak is not spent but stays at its threshold.
            EXPECT_EQ(round().*k.streak, on ? 0 : k.at);
        }
    }
}

TEST_F(PowerUpsTest, AGeneratorWithNoPlainTileInRangeMakesNothing) {
    paintWithoutGroups();
    // Fills columns 0 to 5 by rows 0 to 4, the range the star generator picks from. Plain tiles
    // remain in column 6 and above row 4, and it must not fall back on them.
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 5; ++r) placeKind(c, r, "laneClearer", Tile::kLaneClearer);
    run([](Round& r) { r.GenerateStarPower(); });
    EXPECT_EQ(countKind(Tile::kStar), 0);
    EXPECT_FALSE(round().starTileOnBoard);
}

TEST_F(PowerUpsTest, ATapOnASharedEdgeSetsOffOneTile) {
    paintWithoutGroups();
    placeKind(2, 3, "TimerTile", Tile::kTimer);
    placeKind(3, 3, "TimerTile", Tile::kTimer);
    round().elapsedSeconds = 30;
    // The midpoint of the two centres is on the border of both tiles. One timer gives 30 - 7 = 23;
    // both would give 16.
    const eng::Vec2 edge = (centre(2, 3) + centre(3, 3)) * 0.5f;
    round().tapArmed = true;
    tapDispatch(edge);
    EXPECT_EQ(round().elapsedSeconds, 23);
    EXPECT_EQ(countKind(Tile::kTimer), 1);
}

TEST_F(PowerUpsTest, InsaneSuperBonus) {
    paintWithoutGroups();
    paint({".......", ".......", ".......", ".......", ".......", ".......", ".......", "rrr...."});
    placeKind(0, 0, "redSuper", Tile::kSuper);
    round().insaneBonusOn = true;
    const int before = score();
    drag({{0, 0}, {1, 0}, {2, 0}});
    // Three tiles at 120 plus 1500 for the super tile make 1860, against 330 at the normal rates.
    EXPECT_EQ(score() - before, 360 + 1500);
}

}  // namespace
