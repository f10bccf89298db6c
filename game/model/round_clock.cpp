// The round clock: sixty ticks, the coin reward at time-up, the end's sweep, and the
// insane bonus that five successful touches in a row start.
#include "model/game_manager_record.h"
#include "model/random48.h"
#include "model/round.h"

namespace {

// Coins for the round's successful touches, by the lowest count of each band.
struct CoinBand {
    int fromTouches;
    int coins;
};
constexpr CoinBand kCoinBands[] = {
    {45, 125}, {44, 124}, {43, 123}, {42, 122}, {41, 121}, {40, 120}, {39, 115}, {38, 110},
    {37, 108}, {36, 106}, {35, 104}, {34, 102}, {33, 100}, {32, 95},  {31, 90},  {30, 85},
    {29, 80},  {28, 75},  {27, 70},  {26, 65},  {23, 60},  {21, 50},  {17, 30},  {5, 25},
};

}  // namespace

int Round::coinRewardFor(int touches) {
    for (const CoinBand& b : kCoinBands) {
        if (touches >= b.fromTouches) return b.coins;
    }
    return 0;
}

const char* Round::scoreBand(int score) {
    if (score <= 50000) return "0 to 50000";
    if (score <= 100000) return "50000 - 100000";
    if (score <= 200000) return "100001 - 200000";
    return "above 200001";
}

void Round::countDown() {
    elapsedSeconds += 1;
    checkgridIsBlockd(elapsedSeconds);
    report(RoundEvent::Kind::ClockTicked);
    powerUpTickChecks();
    if (elapsedSeconds == kRoundSeconds) timeUp();
    retireTimedPowerTiles();
}

void Round::timeUp() {
    coinReward = coinRewardFor(manager_.roundCoins);
    manager_.roundCoins = coinReward;
    report(RoundEvent::Kind::TimeUp);
}

void Round::unloadTimesUpAlert() {
    sweepTiles.clear();
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kVisibleRows; ++r) {
            if (grid.at(c, r)) sweepTiles.push_back({c, r});
        }
    }
}

std::optional<Round::Cell> Round::TickMe(long seedSecond) {
    random_.seed(seedSecond);
    if (sweepTiles.empty()) return std::nullopt;
    const size_t index = static_cast<unsigned long>(random_.next()) % sweepTiles.size();
    const Cell cell = sweepTiles[index];
    grid.clear(cell.first, cell.second);
    sweepTiles.erase(sweepTiles.begin() + static_cast<long>(index));
    return cell;
}

void Round::streakStep() {
    if (successStreak == 1) {
        streakFirstSecond = elapsedSeconds;
    } else if (successStreak == 10) {
        streakTenthSecond = elapsedSeconds;
    }
    // Every fifth successful touch in a row starts it. (A time limit from the streak's first
    // and tenth seconds cannot hold at the fifth touch: the tenth is not taken yet, and once
    // timer tiles set the clock below -10 it only dropped the streak.)
    if (successStreak == 5 && !insaneBonusOn) report(RoundEvent::Kind::BonusTickStarts);
}

Round::BonusTick Round::extraCountDown() {
    BonusTick tick;
    tick.started = !insaneBonusOn;
    insaneBonusOn = true;
    secondsSinceMove += 1;

    if (secondsSinceMove > 4) {
        tick.endedIdle = true;
        insaneBonusOn = false;
        successStreak = 0;
        streakFirstSecond = 0;
        streakTenthSecond = 0;
    }

    if (successStreak == 0 && insaneBonusOn) {
        // Only this ending and the set-up reset the count, so a count left at 1 by an
        // earlier break ends the next break's bonus at its first tick.
        if (ticksAfterStreak == 1) {
            tick.endedAfterStreak = true;
            insaneBonusOn = false;
            successStreak = 0;
            streakFirstSecond = 0;
            streakTenthSecond = 0;
            ticksAfterStreak = 0;
        } else {
            ticksAfterStreak += 1;
        }
    }
    return tick;
}
