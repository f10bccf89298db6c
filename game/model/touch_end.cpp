// The end of a touch: the chain is removed and scored, a tapped power tile goes off, the
// touch counts as successful or not, the columns fall and refill, and the touch is cleared.
#include "model/game_manager_record.h"
#include "model/power_tile_kinds.h"
#include "model/random48.h"
#include "model/round.h"

void Round::noteTouchEnd() {
    lastTouchEndSecond = elapsedSeconds;
    scoredChainLength = chainLength;
}

void Round::onTouchesEnded(const CellTest& underFinger) {
    if (chainLength > 2) {
        for (int c = 0; c < kColumns; ++c) {
            for (int r = 0; r < kRows; ++r) {
                const Tile* tile = grid.at(c, r);
                if (!tile || tile->inChain != 1) continue;
                RoundEvent burst{RoundEvent::Kind::ChainBurst, static_cast<int8_t>(c), static_cast<int8_t>(r)};
                burst.colourId = static_cast<int8_t>(tile->colourId);
                report(burst);
                const PowerTileKind* kind = findPowerTileKind(tile->powerKind);
                if (kind && (kind->triggers & kClearedInChain)) this->*kind->cleared.member += 1;
                grid.clear(c, r);
            }
        }
    }

    ScoreValue();
    tapDispatch(underFinger);
    successBookkeeping();
    DroppingTiles();
    powerUpChecks();
    streakStep();

    clearChainMarks();

    updateLaneCharge();

    scoredChainLength = 0;
    chainLength = 0;
    chargeChainLength = 0;
    zeroPowerTileTouchFields(*this);
    touchActive = false;
    tapArmed = false;
}

void Round::successBookkeeping() {
    const bool successful = chainLength > 2 || anyPowerTileFired(*this);
    countTouchTowardStreaks(*this, successful);
    if (successful) {
        manager_.roundCoins += 1;
        successStreak += 1;
    } else {
        successStreak = 0;
    }
    secondsSinceMove = 0;
}

void Round::DroppingTiles() {
    // Each handled hole drops its column by one cell and adds one tile at the top, then a
    // nested pass starts over; with 63 cells the nesting stays shallow.
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            if (grid.at(c, r)) continue;
            if (r != kSpawnRow && !grid.at(c, r + 1)) continue;  // left for a later pass
            for (int k = r; k < kSpawnRow; ++k) {
                if (!grid.at(c, k + 1)) continue;
                report(RoundEvent::Kind::Fell, c, k);
                grid.move(c, k + 1, k);
            }
            addTiles(c, kSpawnRow);
            DroppingTiles();
        }
    }
}

void Round::addTiles(int column, int /*row*/) {
    // Drawn whether or not the spawn cell is free.
    const long draw = random_.next();
    if (grid.at(column, kSpawnRow)) return;
    const TileKind& kind = plainTileKind(draw);
    grid.put(column, kSpawnRow, Tile::made(kind));
    RoundEvent spawned{RoundEvent::Kind::Spawned, static_cast<int8_t>(column), static_cast<int8_t>(kSpawnRow)};
    spawned.tile = &kind;
    report(spawned);
}
