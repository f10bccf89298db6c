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
                RoundEvent burst{RoundEvent::Kind::ChainBurst, static_cast<uint8_t>(c), static_cast<uint8_t>(r)};
                burst.colourId = static_cast<uint8_t>(tile->colourId);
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
    // The design's pass handles the first hole it meets whose cell above holds a tile (or an
    // empty spawn cell): that column above the hole drops by one cell, a new tile enters at
    // the top, and a nested pass starts over from the first cell. A pass that finds nothing to
    // handle has a full grid before it, so every enclosing pass then finds nothing more: the
    // whole is the first such hole handled again and again until the grid is full. A drop
    // changes only its own column from the hole up, which can make the cell below the hole
    // the next to handle, so the search goes on from there: the same drops and draws in the
    // same order, without walking the grid again for every new tile.
    int c = 0;
    int r = 0;
    while (c < kColumns) {
        if (r == kRows) {
            ++c;
            r = 0;
            continue;
        }
        if (grid.occupied(c, r) || (r != kSpawnRow && !grid.occupied(c, r + 1))) {
            ++r;  // left for a later pass, if empty
            continue;
        }
        if (r != kSpawnRow) {
            report(RoundEvent::Kind::Fell, c, r);
            for (int k = r; k < kSpawnRow; ++k) {
                if (grid.occupied(c, k + 1)) grid.move(c, k + 1, k);
            }
        }
        addTiles(c, kSpawnRow);
        if (r > 0) --r;
    }
}

void Round::addTiles(int column, int /*row*/) {
    // Drawn whether or not the spawn cell is free.
    const long draw = random_.next();
    if (grid.occupied(column, kSpawnRow)) return;
    const TileKind& kind = plainTileKind(draw);
    grid.put(column, kSpawnRow, Tile::made(kind));
    RoundEvent spawned{RoundEvent::Kind::Spawned, static_cast<uint8_t>(column), static_cast<uint8_t>(kSpawnRow)};
    spawned.tile = &kind;
    report(spawned);
}
