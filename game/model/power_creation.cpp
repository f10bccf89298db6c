// When power tiles are earned, where they land, and how the timed ones expire.
#include "model/game_manager_record.h"
#include "model/power_tile_kinds.h"
#include "model/power_up_switches.h"
#include "model/random48.h"
#include "model/round.h"

namespace {
bool isPlain(const Tile* t) { return t && t->powerKind == Tile::kPlain; }
}  // namespace

// Opens a hole by taking one drawn plain tile, or accepts a drawn empty cell, then fills every
// empty cell up to lastFillRow with this kind. If three other cells in those rows are already
// empty, four tiles of the kind appear, not one.
void Round::makePowerTile(const PowerTileKind& kind) {
    if (kind.onBoard && this->*kind.onBoard.member) return;

    // As written, a drawn cell holding a power tile makes the generator run again with fresh
    // draws, which never ends when no plain tile is left in range; then nothing is made.
    bool plainInRange = false;
    // An empty cell counts as well as a plain tile, because the draw below accepts both. The scan
    // covers exactly the cells a draw can hit, so the endless loop below has a cell to end on.
    for (int c = 0; c < kind.columnDraw && !plainInRange; ++c) {
        for (int r = 0; r < kind.rowDraw; ++r) {
            if (!grid.at(c, r) || isPlain(grid.at(c, r))) {
                plainInRange = true;
                break;
            }
        }
    }
    if (!plainInRange) return;

    // Redrawing in a loop takes the same draws as running the generator again would.
    for (;;) {
        const int c = static_cast<int>(random_.next() % kind.columnDraw);
        const int r = static_cast<int>(random_.next() % kind.rowDraw);
        const Tile* t = grid.at(c, r);
        if (t && t->powerKind != Tile::kPlain) continue;
        if (t) take(RoundEvent::Kind::Removed, c, r);
        break;
    }

    const std::span<const TileKind> tiles = kind.drawnTiles();
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r <= kind.lastFillRow; ++r) {
            if (grid.at(c, r)) continue;
            // A kind with a single tile uses no random number here, so the number of draws a fill
            // takes depends on the kind.
            const TileKind& made =
                tiles.size() > 1 ? tiles[static_cast<size_t>(random_.next()) % tiles.size()] : tiles[0];
            grid.put(c, r, Tile::made(made, kind.code));
            RoundEvent e{RoundEvent::Kind::Made, static_cast<uint8_t>(c), static_cast<uint8_t>(r)};
            e.tile = &made;
            report(e);
            if (kind.timed()) {
                // Tiles of one fill share this second and so expire together. The flag holds back
                // another fill of the kind until one of them goes off or their time runs out.
                this->*kind.createdSecond.member = elapsedSeconds;
                this->*kind.onBoard.member = true;
            }
        }
    }
}

void Round::powerUpChecks() {
    for (const PowerTileKind& kind : powerTileKinds()) {
        switch (kind.earnedBy) {
            case Earning::Streak: {
                int& streak = this->*kind.streak.member;
                // The streak must equal earnedAt exactly. With the switch off it is not spent, so
                // a streak of 4 grows to 5 and no longer matches until something sets it back to
                // 0.
                if (streak != kind.earnedAt || (kind.powerSwitch && !(switches_.*kind.powerSwitch.member))) break;
                report(RoundEvent::Kind::PowerUpEarned);
                // Spent whether or not a tile is then made.
                streak = 0;
                makePowerTile(kind);
                break;
            }
            case Earning::ChainCount:
                // Here a count above the mark earns the tile too: a chain of 7 makes a super tile
                // just as a chain of 5 does.
                if (this->*kind.chainCount >= kind.earnedAt) makePowerTile(kind);
                break;
            case Earning::LaneCharge: break;  // at the clock tick
        }
    }
    // Paid once for the touch, however many its chain took.
    for (const PowerTileKind& kind : powerTileKinds()) {
        if ((kind.triggers & kClearedInChain) && this->*kind.cleared.member > 0) {
            manager_.currentScore += payoutPoints(kind, *this);
        }
    }
}

void Round::powerUpTickChecks() {
    for (const PowerTileKind& kind : powerTileKinds()) {
        // The charge is spent down to 0 even when makePowerTile finds no cell for the tile, and
        // anything above 1 is not carried over.
        if (kind.earnedBy != Earning::LaneCharge || laneCharge < 1.0f) continue;
        makePowerTile(kind);
        laneCharge = 0;
    }
}

// The step follows the running total, not this chain alone: a chain of 3 on a total of 0 adds
// 0.05, and another 3 on top makes 6 and adds 0.25. A total below 3 takes 0.05 off a charge above
// zero.
void Round::updateLaneCharge() {
    chargeChainLength += chainLength;
    float step;
    switch (chargeChainLength) {
        case 3: step = 0.05f; break;
        case 4: step = 0.1f; break;
        case 5: step = 0.15f; break;
        case 6: step = 0.25f; break;
        case 7: step = 0.3f; break;
        case 8: step = 0.4f; break;
        case 9: step = 0.5f; break;
        default:
            if (chargeChainLength >= 10) {
                step = 0.65f;
            } else {
                step = laneCharge > 0 ? -0.05f : 0.0f;
            }
    }
    laneChargeStep = step;
    laneCharge += laneChargeStep;
}

void Round::GenerateTimerPower() { makePowerTile(powerTileKind(Tile::kTimer)); }
void Round::GenerateSpalshPower() { makePowerTile(powerTileKind(Tile::kSplash)); }
void Round::GenerateStarPower() { makePowerTile(powerTileKind(Tile::kStar)); }
void Round::GenerateSameTileRemove() { makePowerTile(powerTileKind(Tile::kColourRemover)); }
void Round::GenerateFiveGemPowerUp() { makePowerTile(powerTileKind(Tile::kSuper)); }
void Round::GenerateBomber() { makePowerTile(powerTileKind(Tile::kBomber)); }
void Round::GenerateRandomLaneTile() { makePowerTile(powerTileKind(Tile::kLaneClearer)); }

void Round::retireTimedPowerTiles() {
    for (const PowerTileKind* kind : timedPowerTileKindsInRetirementOrder()) {
        // A tile lasts through its whole lifetime: one made at second 10 with a lifetime of 4
        // stays at 14 and goes once the difference passes 4.
        if (elapsedSeconds - this->*kind->createdSecond.member <= kind->lifetime) continue;
        for (int c = 0; c < kColumns; ++c) {
            for (int r = 0; r < kRows; ++r) {
                const Tile* old = grid.at(c, r);
                if (!old || old->powerKind != kind->code) continue;
                take(RoundEvent::Kind::Removed, c, r);
                const TileKind& plain = plainTileKind(random_.next());
                // The plain tile goes into the same cell at once, so retiring leaves no gap for
                // other tiles to fall into.
                grid.put(c, r, Tile::made(plain));
                RoundEvent e{RoundEvent::Kind::Renewed, static_cast<uint8_t>(c), static_cast<uint8_t>(r)};
                e.tile = &plain;
                report(e);
            }
        }
        this->*kind->onBoard.member = false;
    }
}
