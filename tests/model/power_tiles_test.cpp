// The power tiles on the round alone: what earns them, where they land, how they go off and
// what each pays, counts and reports.
#include <vector>

#include "model/power_tile_kinds.h"
#include "round_fixture.h"

namespace {

class PowerTilesTest : public RoundTest {
protected:
    void SetUp() override {
        manager = {};
        progress = {};
        setUp();
        paintWithoutGroups();
        round.clearEvents();
    }
    // A tap on a cell as a touch of its own: down and up on the same tile.
    void tap(int c, int r) {
        round.chainBeginsAt(c, r);
        lift({c, r});
    }
};

// Every row earned by a streak: only while its switch is on, the streak spent only then, and
// never a second tile of its kind while one is on the board.
TEST_F(PowerTilesTest, StreaksEarnTheirKindsOnlyWhileTheirSwitchesAreOn) {
    for (const PowerTileKind& kind : powerTileKinds()) {
        if (kind.earnedBy != Earning::Streak) continue;
        for (bool on : {false, true}) {
            for (bool already : {false, true}) {
                SCOPED_TRACE(testing::Message() << kind.code << (on ? " on" : " off") << (already ? " already" : ""));
                SetUp();
                switches = PowerUpSwitches{false, false, false, false};
                switches.*kind.powerSwitch.member = on;
                if (already) round.*kind.onBoard.member = true;
                round.*kind.streak.member = kind.earnedAt;
                round.powerUpChecks();
                EXPECT_EQ(countPower(kind.code), on && !already ? 1 : 0);
                EXPECT_EQ(count(Kind::PowerUpEarned), on ? 1u : 0u);
                // A streak past its mark while off goes on counting; it does not match again.
                EXPECT_EQ(round.*kind.streak.member, on ? 0 : kind.earnedAt);
                EXPECT_TRUE(full());
            }
        }
    }
}

// Each kind lands on a plain tile drawn in its range, never on the spawn row.
TEST_F(PowerTilesTest, EveryKindLandsInItsRangeOnAPlainTile) {
    for (const PowerTileKind& kind : powerTileKinds()) {
        SCOPED_TRACE(kind.code);
        for (long second = 0; second < 40; ++second) {
            setUp(1700000000 + second);
            paintWithoutGroups();
            round.clearEvents();
            const Random48 before = random;
            switch (kind.code) {
                case Tile::kTimer: round.GenerateTimerPower(); break;
                case Tile::kSplash: round.GenerateSpalshPower(); break;
                case Tile::kStar: round.GenerateStarPower(); break;
                case Tile::kColourRemover: round.GenerateSameTileRemove(); break;
                case Tile::kSuper: round.GenerateFiveGemPowerUp(); break;
                case Tile::kBomber: round.GenerateBomber(); break;
                case Tile::kLaneClearer: round.GenerateRandomLaneTile(); break;
            }
            ASSERT_EQ(cellsOf(Kind::Made).size(), 1u);
            const Cell at = cellsOf(Kind::Made).front();
            EXPECT_EQ(cellsOf(Kind::Removed), std::vector<Cell>{at});
            Random48 draws = before;
            EXPECT_EQ(at.first, int(draws.next() % kind.columnDraw));
            EXPECT_EQ(at.second, int(draws.next() % kind.rowDraw));
            EXPECT_EQ(round.grid.at(at.first, at.second)->powerKind, kind.code);
            if (kind.timed()) {
                EXPECT_TRUE(round.*kind.onBoard.member);
            }
        }
    }
}

TEST_F(PowerTilesTest, TappedPowerTilesGoOffPayAndCount) {
    struct Case {
        const char* name;
        int kind;
        Kind shows;    // how the tiles it takes go
        size_t taken;  // tiles taken, the tapped one included where it goes that way
        int score;     // paid
        int Progress::*counter;
        bool successful;  // a star marks no fired field, so its tap alone is no success
    };
    const Case cases[] = {
        {"bomberTile", Tile::kBomber, Kind::BombBlasted, 9, 9 * 600, nullptr, true},
        // Its row, then its own column, itself included.
        {"laneClearer", Tile::kLaneClearer, Kind::LaneSwept, 6 + 8, 14 * 240, &Progress::global_CountLaneClear, true},
        {"TimerTile", Tile::kTimer, Kind::Removed, 1, 0, &Progress::global_CountTimerUsed, true},
        // Both diagonals through (2, 2), itself included once: seven cells and four.
        {"StarPowerTile", Tile::kStar, Kind::StarCleared, 7 + 4, 11 * 1800, nullptr, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        put(2, 2, k.name, k.kind);
        round.elapsedSeconds = 20;
        tap(2, 2);
        EXPECT_EQ(cellsOf(k.shows).size(), k.taken);
        EXPECT_EQ(manager.currentScore, k.score);
        if (k.counter) {
            EXPECT_EQ(progress.*k.counter, 1);
        }
        EXPECT_EQ(manager.roundCoins, k.successful ? 1 : 0);
        EXPECT_TRUE(full());
        EXPECT_EQ(countPower(k.kind), 0);
    }
}

TEST_F(PowerTilesTest, ATimerTileGivesSevenTicksBack) {
    put(4, 4, "TimerTile", Tile::kTimer);
    round.timerTileOnBoard = true;
    round.elapsedSeconds = 30;
    tap(4, 4);
    EXPECT_EQ(round.elapsedSeconds, 23);
    EXPECT_EQ(count(Kind::TimeAdded), 1u);
    EXPECT_FALSE(round.timerTileOnBoard);
}

// A blast reaches a lane clearer, whose sweeps reach a timer: each goes off in turn, in the
// order the board must show them.
TEST_F(PowerTilesTest, BlastsAndSweepsSetOffWhatTheyReach) {
    put(1, 1, "bomberTile", Tile::kBomber);
    put(2, 2, "laneClearer", Tile::kLaneClearer);
    put(5, 2, "TimerTile", Tile::kTimer);
    round.elapsedSeconds = 30;
    round.chainBeginsAt(1, 1);
    round.tapDispatch(Over({1, 1}));
    EXPECT_EQ(round.bombFired, Tile::kBomber);
    EXPECT_EQ(round.laneFired, Tile::kLaneClearer);
    EXPECT_EQ(round.timerFired, Tile::kTimer);
    EXPECT_EQ(round.elapsedSeconds, 23);
    // Reached, not tapped: the lane clearer's tap counter stays, the timer's counts.
    EXPECT_EQ(progress.global_CountLaneClear, 0);
    EXPECT_EQ(progress.global_CountTimerUsed, 1);
    size_t firstSweep = 0, timerGone = 0, i = 0;
    for (const RoundEvent& e : round.events()) {
        if (e.kind == Kind::LaneSwept && !firstSweep) firstSweep = i;
        if (e.kind == Kind::TimeAdded) timerGone = i;
        ++i;
    }
    EXPECT_LT(firstSweep, timerGone);
}

TEST_F(PowerTilesTest, TimedTilesRetireAfterTheirLifetime) {
    struct Case {
        int kind;
        const char* name;
        bool Round::*onBoard;
        int Round::*made;
        int lifetime;
    };
    const Case cases[] = {
        {Tile::kTimer, "TimerTile", &Round::timerTileOnBoard, &Round::timerTileSecond, 4},
        {Tile::kStar, "StarPowerTile", &Round::starTileOnBoard, &Round::starTileSecond, 2},
        {Tile::kSplash, "BigBombTileRed", &Round::splashTileOnBoard, &Round::splashTileSecond, 2},
        {Tile::kColourRemover, "RedColorRemonedTile", &Round::removerTileOnBoard, &Round::removerTileSecond, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        put(3, 3, k.name, k.kind);
        round.*k.onBoard = true;
        round.*k.made = 10;
        round.elapsedSeconds = 10 + k.lifetime;
        round.retireTimedPowerTiles();
        EXPECT_EQ(countPower(k.kind), 1);
        round.elapsedSeconds += 1;
        round.retireTimedPowerTiles();
        EXPECT_EQ(countPower(k.kind), 0);
        EXPECT_EQ(cellsOf(Kind::Renewed), (std::vector<Cell>{{3, 3}}));
        EXPECT_FALSE(round.*k.onBoard);
    }
}

TEST_F(PowerTilesTest, TheLaneChargeMovesByChainLengthAndFillsAtATick) {
    struct Case {
        int chain;
        float from, step;
    };
    const Case cases[] = {{0, 0.5f, -0.05f}, {0, 0, 0},      {3, 0, 0.05f}, {5, 0, 0.15f},
                          {9, 0, 0.5f},      {10, 0, 0.65f}, {14, 0, 0.65f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.chain);
        round.laneCharge = k.from;
        round.chainLength = k.chain;
        round.chargeChainLength = 0;
        round.updateLaneCharge();
        EXPECT_FLOAT_EQ(round.laneChargeStep, k.step);
        EXPECT_FLOAT_EQ(round.laneCharge, k.from + k.step);
    }
    round.laneCharge = 1.0f;
    round.clearEvents();
    round.powerUpTickChecks();
    EXPECT_EQ(countPower(Tile::kLaneClearer), 1);
    EXPECT_EQ(round.laneCharge, 0);
}

}  // namespace
