// The round's clock on the round alone: the set-up's fill, the ticks to time-up, the coin
// reward and score bands, the end's sweep and the insane bonus.
#include <cstdlib>
#include <set>

#include "round_fixture.h"

namespace {

class RoundClockTest : public RoundTest {};

// The fill is the first 63 draws of the second, column by column, as the C library draws them.
TEST_F(RoundClockTest, TheSetUpFillsEveryCellFromTheSecondsDraws) {
    for (long second : {1700000000L, 1234567890L}) {
        SCOPED_TRACE(second);
        manager.roundCoins = 7;
        round.elapsedSeconds = 33;
        round.laneCharge = 0.5f;
        setUp(second);
        srand48(second);
        for (int c = 0; c < Round::kColumns; ++c) {
            for (int r = 0; r < Round::kRows; ++r) {
                const Tile* t = round.grid.at(c, r);
                ASSERT_NE(t, nullptr);
                EXPECT_EQ(t->kind, &plainTileKind(lrand48())) << c << "," << r;
                EXPECT_EQ(t->powerKind, Tile::kPlain);
            }
        }
        EXPECT_EQ(manager.roundCoins, 0);
        EXPECT_EQ(round.elapsedSeconds, 0);
        EXPECT_EQ(round.laneCharge, 0);
    }
}

TEST_F(RoundClockTest, TheSixtiethTickEndsTheRoundWithItsCoinReward) {
    setUp();
    manager.roundCoins = 30;
    for (int tick = 1; tick <= Round::kRoundSeconds; ++tick) {
        round.clearEvents();
        round.countDown();
        ASSERT_EQ(round.elapsedSeconds, tick);
        EXPECT_EQ(count(Kind::ClockTicked), 1u);
        EXPECT_EQ(count(Kind::TimeUp), tick == Round::kRoundSeconds ? 1u : 0u) << tick;
    }
    EXPECT_EQ(round.coinReward, 85);
    EXPECT_EQ(manager.roundCoins, 85);
}

TEST_F(RoundClockTest, CoinsAndScoreBands) {
    const struct {
        int touches, coins;
    } coins[] = {{0, 0},   {4, 0},   {5, 25},   {16, 25},  {17, 30}, {22, 50},
                 {23, 60}, {26, 65}, {44, 124}, {45, 125}, {90, 125}};
    for (const auto& k : coins) EXPECT_EQ(Round::coinRewardFor(k.touches), k.coins) << k.touches;
    const struct {
        int score;
        const char* band;
    } bands[] = {{0, "0 to 50000"},          {50000, "0 to 50000"},       {50001, "50000 - 100000"},
                 {100000, "50000 - 100000"}, {100001, "100001 - 200000"}, {200000, "100001 - 200000"},
                 {200001, "above 200001"}};
    for (const auto& k : bands) EXPECT_STREQ(Round::scoreBand(k.score), k.band) << k.score;
}

// Each step of the sweep takes one of the visible tiles left, drawn from the second it runs in.
TEST_F(RoundClockTest, TheSweepTakesEveryVisibleTileOnceThenStops) {
    setUp();
    round.unloadTimesUpAlert();
    ASSERT_EQ(round.sweepTiles.size(), size_t(Round::kColumns * Round::kVisibleRows));
    std::set<Cell> taken;
    for (long step = 0; step < Round::kColumns * Round::kVisibleRows; ++step) {
        const long second = 1700000090 + step / 60;
        std::vector<Cell> left = round.sweepTiles;
        Random48 draw;
        draw.seed(second);
        const Cell expected = left[static_cast<unsigned long>(draw.next()) % left.size()];
        const std::optional<Cell> swept = round.TickMe(second);
        ASSERT_TRUE(swept);
        EXPECT_EQ(*swept, expected);
        EXPECT_TRUE(taken.insert(*swept).second);
        EXPECT_EQ(round.grid.at(swept->first, swept->second), nullptr);
    }
    EXPECT_FALSE(round.TickMe(1700000099));
    for (int c = 0; c < Round::kColumns; ++c) EXPECT_NE(round.grid.at(c, Round::kSpawnRow), nullptr);
}

// The bonus starts with its first tick and ends four idle ticks later, or at the second tick
// after the streak broke.
TEST_F(RoundClockTest, TheInsaneBonusEndsWhenIdleOrOnceTheStreakHasBroken) {
    struct Case {
        const char* name;
        int breakAtTick;  // the streak breaks before this tick; 0: never
        int endsAtTick;
        bool idle;
    };
    const Case cases[] = {{"idle", 0, 5, true}, {"broken after the second tick", 3, 4, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        setUp();
        round.successStreak = 5;
        for (int tick = 1; tick <= 6; ++tick) {
            if (tick == k.breakAtTick) round.successStreak = 0;
            const Round::BonusTick t = round.extraCountDown();
            EXPECT_EQ(t.started, tick == 1) << tick;
            const bool ends = tick == k.endsAtTick;
            EXPECT_EQ(t.endedIdle, ends && k.idle) << tick;
            EXPECT_EQ(t.endedAfterStreak, ends && !k.idle) << tick;
            if (ends) {
                EXPECT_FALSE(round.insaneBonusOn);
                EXPECT_EQ(round.successStreak, 0);
                break;
            }
            EXPECT_TRUE(round.insaneBonusOn);
        }
    }
}

}  // namespace
