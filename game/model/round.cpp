// The round's set-up and what its rules share.
#include "model/round.h"

#include "model/game_manager_record.h"
#include "model/power_tile_kinds.h"
#include "model/random48.h"

Round::Round(GameManagerRecord& manager, Progress& progress, const PowerUpSwitches& switches, Random48& random)
    : manager_(manager), progress_(progress), switches_(switches), random_(random) {
    // Every list has room for its worst case from the start: no rule allocates in play. A
    // touch end that clears the whole board reports a few hundred falls and new tiles.
    events_.reserve(1024);
    hintTiles.reserve(5);  // the search's tile and its four neighbours at most
    sweepTiles.reserve(kColumns * kVisibleRows);
}

void Round::loadGridforPlay(long seedSecond) {
    manager_.roundCoins = 0;
    random_.seed(seedSecond);
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) grid.put(c, r, Tile::made(plainTileKind(random_.next())));
    }
    resetRoundState();
}

void Round::resetRoundState() {
    chainLength = 0;
    elapsedSeconds = 0;
    coinReward = 0;
    lastTouchEndSecond = 0;
    chargeChainLength = 0;
    zeroPowerTileFields(*this);
    insaneBonusOn = false;
    touchActive = false;
    tapArmed = false;
    chainBroken = false;
    laneCharge = 0;
    laneChargeStep = 0;
    successStreak = 0;
    secondsSinceMove = 0;
    streakFirstSecond = streakTenthSecond = 0;
    ticksAfterStreak = 0;
}

void Round::take(RoundEvent::Kind how, int column, int row) {
    report(how, column, row);
    grid.clear(column, row);
}
