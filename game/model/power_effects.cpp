// What the power tiles do once set off: the bomber's blast and the lane clearer's sweeps
// (whose reached tiles go off in turn), the star, the colour remover, the splash and the
// timer. Setting off: the tap dispatch of the touch end and the tiles a blast or a sweep
// reaches; what each kind does, pays and counts comes from its row.
#include <algorithm>

#include "model/game_manager_record.h"
#include "model/power_tile_kinds.h"
#include "model/progress.h"
#include "model/random48.h"
#include "model/round.h"
#include "model/saturating_add.h"

namespace {

bool inGrid(int c, int r) { return c >= 0 && c < Round::kColumns && r >= 0 && r < Round::kRows; }

// The board colour each colour remover clears, by the remover's colour id:
// Red → red, Blue → grey, Yellow → brown, Purple → purple.
int removerTarget(int colourId) {
    switch (colourId) {
        case 13: return 1;
        case 14: return 2;
        case 15: return 3;
        case 16: return 4;
        default: return 0;
    }
}

// The plain tile each splash kind paints the gaps with, by the splash's colour id:
// Red → red, Silver → grey, Brown → brown, Blue → purple.
const char* splashPaintName(int kind) {
    switch (kind) {
        case 8: return "red";
        case 11: return "grey";
        case 10: return "brown";
        case 9: return "purple";
        default: return nullptr;
    }
}

}  // namespace

// --- setting off ---------------------------------------------------------------------

void Round::setOff(const PowerTileKind& kind, int column, int row, PowerTileTrigger trigger) {
    if (kind.countedTriggers & trigger) {
        progress_.*kind.savedCounter = saturatingAdd(progress_.*kind.savedCounter, 1);
    }
    if (kind.firingResetsStreak) this->*kind.streak.member = 0;
    if (kind.fired) this->*kind.fired.member = kind.code;
    if (kind.onBoard) this->*kind.onBoard.member = false;
    grid.at(column, row)->powerKind = Tile::kPlain;
    kind.effect(*this, column, row);
    // Each payment takes the running count of this touch, tiles paid for before included.
    if (kind.payout) manager_.currentScore += this->*kind.cleared.member * payoutPoints(kind, *this);
    if (trigger == kTapped && kind.tapSound) {
        RoundEvent e{RoundEvent::Kind::TappedSound};
        e.sound = kind.tapSound;
        report(e);
    }
}

void Round::tapDispatch(const CellTest& underFinger) {
    if (!tapArmed) return;
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            const Tile* tile = grid.at(c, r);
            if (!tile || !underFinger.covers(c, r)) continue;
            const PowerTileKind* kind = findPowerTileKind(tile->powerKind);
            // A tile that no tap sets off fires nothing; a power tile sharing its edge may.
            if (!kind || !(kind->triggers & kTapped)) continue;
            setOff(*kind, c, r, kTapped);
            return;
        }
    }
}

bool Round::setOffReachedTile(int column, int row) {
    const PowerTileKind* kind = findPowerTileKind(grid.at(column, row)->powerKind);
    if (!kind || !(kind->triggers & kReachedInArea)) return false;
    setOff(*kind, column, row, kReachedInArea);
    return true;
}

// --- blasts and sweeps -----------------------------------------------------------------

void Round::BombBlast(int column, int row) {
    for (int i = column - 1; i <= column + 1; ++i) {
        for (int j = row - 1; j <= row + 1; ++j) {
            if (i < 0 || i > 6 || j < 0 || j > 7) continue;  // the spawn row is never blasted
            if (!grid.at(i, j)) continue;
            if (setOffReachedTile(i, j)) continue;
            take(RoundEvent::Kind::BombBlasted, i, j);
            bombClearedCount += 1;
        }
    }
}

void Round::LaneCleanerRow(int /*column*/, int row) {
    for (int i = 0; i < kColumns; ++i) {
        const Tile* tile = grid.at(i, row);
        if (!tile || tile->powerKind == Tile::kLaneClearerFiring) continue;
        if (setOffReachedTile(i, row)) continue;
        if (tile->powerKind == Tile::kPlain || tile->powerKind == Tile::kSuper) {
            take(RoundEvent::Kind::LaneSwept, i, row);
            laneClearedCount += 1;
        }
    }
}

void Round::LaneCleanerCol(int column, int /*row*/) {
    for (int j = 0; j < kVisibleRows; ++j) {
        const Tile* tile = grid.at(column, j);
        if (!tile) continue;
        if (setOffReachedTile(column, j)) continue;
        if (tile->powerKind == Tile::kPlain || tile->powerKind == Tile::kSuper) {
            take(RoundEvent::Kind::LaneSwept, column, j);
            laneClearedCount += 1;
        }
    }
}

// --- the timed power tiles' effects ---------------------------------------------------------

void Round::StarPower(int column, int row) {
    auto clear = [this](int i, int j) {
        const Tile* tile = grid.at(i, j);
        if (!tile || tile->powerKind != Tile::kPlain) return;
        take(RoundEvent::Kind::StarCleared, i, j);
        starClearedCount += 1;
    };
    // The rising diagonal from its lowest cell up to the right.
    const int down = std::min(column, row);
    for (int i = column - down, j = row - down; i <= 6 && j <= 7; ++i, ++j) clear(i, j);
    // The falling diagonal from its rightmost cell up to the left.
    const int sum = column + row;
    for (int i = std::min(6, sum), j = sum - std::min(6, sum); i >= 0 && j <= 7; --i, ++j) clear(i, j);
    DroppingTiles();
}

void Round::SameTileRemove(int column, int row) {
    Tile& remover = *grid.at(column, row);
    const int target = removerTarget(remover.colourId);
    remover.colourId = target;
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            const Tile* t = grid.at(c, r);
            if (t && t->colourId == target && t->powerKind == Tile::kPlain) {
                take(RoundEvent::Kind::Removed, c, r);
                removerClearedCount += 1;
            }
        }
    }
    DroppingTiles();
}

// Clears the plain tiles of a block; nothing is counted and nothing is shown.
void Round::clearPlainBlock(int c0, int c1, int r0, int r1) {
    for (int c = c0; c <= c1; ++c) {
        for (int r = r0; r <= r1; ++r) {
            if (!inGrid(c, r)) continue;
            const Tile* tile = grid.at(c, r);
            if (tile && tile->powerKind == Tile::kPlain) take(RoundEvent::Kind::Removed, c, r);
        }
    }
}

void Round::SpalshPower(int column, int row, int kind) {
    splashDepth += 1;
    const bool left = column <= 3;
    const bool low = row <= 3;
    const int c0 = left ? column : column - 3;
    const int c1 = left ? column + 3 : column;
    const int nextColumn = left ? column + 1 : column - 1;
    const int nextRow = low ? row + 2 : row - 2;
    clearPlainBlock(c0, c1, row, row + 1);
    if (splashDepth == 1) {
        if (random_.next() % 2 == 0) {
            SpalshPower(nextColumn, nextRow, kind);
        } else if (row == 3 || row == 4) {
            SpalshPower(nextColumn, nextRow, kind);
        } else {
            SpalshPowerAgain(nextColumn, nextRow, kind);
        }
    }
    SplashPaint(kind);
    splashDepth = 0;
}

void Round::SpalshPowerAgain(int column, int row, int /*kind*/) {
    if (splashDepth <= 1) {
        splashDepth += 1;
        clearPlainBlock(column, column + 1, row, row + 3);
    }
    splashDepth = 0;
}

void Round::SplashPaint(int kind) {
    const char* name = splashPaintName(kind);
    if (!name) return;
    const TileKind& paint = *findTileKind(name);
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            if (grid.at(c, r)) continue;
            grid.put(c, r, Tile::made(paint));
            RoundEvent e{RoundEvent::Kind::Made, static_cast<uint8_t>(c), static_cast<uint8_t>(r)};
            e.tile = &paint;
            report(e);
        }
    }
}

void Round::TimerPower(int column, int row) {
    take(RoundEvent::Kind::Removed, column, row);
    elapsedSeconds -= 7;
    report(RoundEvent::Kind::TimeAdded);
}
