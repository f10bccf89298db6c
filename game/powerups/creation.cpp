// When power tiles are earned, where they land, and how the timed ones expire.

#include "board/box.h"
#include "board/in_game_main_layer.h"
#include "eng/audio.h"
#include "model/random48.h"
#include "powerups/power_tile_kinds.h"
#include "session/my_singleton.h"
#include "session/session.h"
#include "shell/sound_files.h"

namespace {

bool isPlain(const Box* b) { return b && b->powerKind == Box::kPlain; }

// Opens one cell, then fills the holes: a drawn plain tile is taken off, and each empty cell up to
// lastFillRow gets a tile of the kind. On an otherwise full grid that makes one power tile; other
// holes would be filled as well.
void makePowerTile(InGameMainLayer* board, const PowerTileKind& kind) {
    if (kind.onBoard && board->*kind.onBoard.member) return;

    // As written, a drawn cell holding a power tile makes the generator run again with fresh
    // draws, which never ends when no plain tile is left in range; then nothing is made.
    bool plainInRange = false;
    for (int c = 0; c < kind.columnDraw && !plainInRange; ++c) {
        for (int r = 0; r < kind.rowDraw; ++r) {
            if (!board->grid[c][r] || isPlain(board->grid[c][r])) {
                plainInRange = true;
                break;
            }
        }
    }
    if (!plainInRange) return;

    // Redrawing in a loop takes the same draws as running the generator again would.
    for (;;) {
        // Column before row: with the draws swapped, the same sequence would land tiles elsewhere.
        // The splash, with columnDraw 6 and rowDraw 5, turns draws 13 and 29 into column 1, row 4.
        const int c = static_cast<int>(InGameMainLayer::generator().next() % kind.columnDraw);
        const int r = static_cast<int>(InGameMainLayer::generator().next() % kind.rowDraw);
        Box* b = board->grid[c][r];
        if (b && b->powerKind != Box::kPlain) continue;
        if (b) board->removeTileAt(c, r);
        break;
    }

    const std::span<const TileKind> tiles = kind.drawnTiles();
    for (int c = 0; c < InGameMainLayer::kColumns; ++c) {
        for (int r = 0; r <= kind.lastFillRow; ++r) {
            if (board->grid[c][r]) continue;
            // A further draw is taken for each hole, but only when the kind has several tiles; a
            // draw of 10 among four picks index 2.
            const TileKind& made = tiles.size() > 1
                                       ? tiles[static_cast<size_t>(InGameMainLayer::generator().next()) % tiles.size()]
                                       : tiles[0];
            Box* tile = Box::box(made.name, true, true);
            board->grid[c][r] = tile;
            tile->powerKind = kind.code;
            tile->setPosition(board->cellPosition(tile, c, r));
            board->addChild(tile);
            // A super tile's glow goes to its middle; only super tiles carry one.
            const eng::Size s = tile->getContentSize();
            // Colour ids 1 to 5 map to slots 0 to 4. The timer's id 0 gives -1 and the star's 12
            // gives 11, so the range test must come before superGlow is indexed.
            const int slot = tile->colourId - 1;
            if (slot >= 0 && slot < 5 && tile->superGlow[slot]) {
                tile->superGlow[slot]->setPosition(s.height / 2, s.width / 2);
            }
            // retireTimedPowerTiles measures age from this second. TimerPower takes 7 off
            // elapsedSeconds, so a timer going off also lengthens the stay of other timed tiles.
            if (kind.timed()) {
                board->*kind.createdSecond.member = board->elapsedSeconds;
                board->*kind.onBoard.member = true;
            }
        }
    }
}

}  // namespace

void InGameMainLayer::announcePowerUp() {
    if (!Session::current()->isSoundOn) return;
    eng::Audio* audio = eng::Audio::get();
    audio->setEffectsVolume(0.2f);
    audio->playEffect(sounds::kPowerUpEarned.file);
    audio->setEffectsVolume(1.0f);
}

void InGameMainLayer::powerUpChecks() {
    const PowerUpSwitches& switches = Session::current()->switches;
    for (const PowerTileKind& kind : powerTileKinds()) {
        switch (kind.earnedBy) {
            case Earning::Streak: {
                int& streak = this->*kind.streak.member;
                // The test is for equality. With its switch off at 4, a streak that needs 4 is not
                // spent, goes on to 5 with the next success and earns nothing until it has been
                // back at 0.
                if (streak != kind.earnedAt || (kind.powerSwitch && !(switches.*kind.powerSwitch.member))) break;
                announcePowerUp();
                // Spent whether or not a tile is then made.
                streak = 0;
                makePowerTile(this, kind);
                break;
            }
            case Earning::ChainCount:
                if (this->*kind.chainCount >= kind.earnedAt) makePowerTile(this, kind);
                break;
            case Earning::LaneCharge: break;  // at the clock tick
        }
    }
    // Paid once for the touch, however many its chain took.
    for (const PowerTileKind& kind : powerTileKinds()) {
        // The cleared counts must still stand here, before zeroPowerTileTouchFields wipes them.
        // Kinds without kClearedInChain, such as the bomber, are passed over even with a count
        // above 0.
        if ((kind.triggers & kClearedInChain) && this->*kind.cleared.member > 0) {
            MySingleton::sharedGameManager()->currentScore += payoutPoints(kind, *this);
        }
    }
}

void InGameMainLayer::powerUpTickChecks() {
    for (const PowerTileKind& kind : powerTileKinds()) {
        if (kind.earnedBy != Earning::LaneCharge || laneCharge < 1.0f) continue;
        makePowerTile(this, kind);
        // Any excess is dropped: a charge of 1.3 goes to 0, not 0.3, even if no tile could be
        // made.
        laneCharge = 0;
    }
}

void InGameMainLayer::updateLaneCharge() {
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
                // Totals below 3 drain the charge while it is above 0: two short touches undo the
                // 0.1 of a chain of 4.
                step = laneCharge > 0 ? -0.05f : 0.0f;
            }
    }
    laneChargeStep = step;
    laneCharge += laneChargeStep;
}

// The Generate methods skip the earning rules: no streak or charge is spent and no sound plays,
// but makePowerTile's own limits still hold.
void InGameMainLayer::GenerateTimerPower() { makePowerTile(this, powerTileKind(Box::kTimer)); }
void InGameMainLayer::GenerateSpalshPower() { makePowerTile(this, powerTileKind(Box::kSplash)); }
void InGameMainLayer::GenerateStarPower() { makePowerTile(this, powerTileKind(Box::kStar)); }
void InGameMainLayer::GenerateSameTileRemove() { makePowerTile(this, powerTileKind(Box::kColourRemover)); }
void InGameMainLayer::GenerateFiveGemPowerUp() { makePowerTile(this, powerTileKind(Box::kSuper)); }
void InGameMainLayer::GenerateBomber() { makePowerTile(this, powerTileKind(Box::kBomber)); }
void InGameMainLayer::GenerateRandomLaneTile() { makePowerTile(this, powerTileKind(Box::kLaneClearer)); }

void InGameMainLayer::retireTimedPowerTiles() {
    for (const PowerTileKind* kind : timedPowerTileKindsInRetirementOrder()) {
        // Strictly more than the lifetime: with lifetime 2, a tile made at second 10 stays at 12
        // and goes at 13.
        if (elapsedSeconds - this->*kind->createdSecond.member <= kind->lifetime) continue;
        for (int c = 0; c < kColumns; ++c) {
            for (int r = 0; r < kRows; ++r) {
                Box* old = grid[c][r];
                if (!old || old->powerKind != kind->code) continue;
                removeTileAt(c, r);
                Box* tile = Box::box(plainColourName(generator().next()), true, true);
                grid[c][r] = tile;
                tile->setPosition(cellPosition(tile, c, r));
                addChild(tile, 2);
            }
        }
        // Cleared even if no tile of the kind was found, since it may have gone already;
        // makePowerTile refuses the kind while the flag is set.
        this->*kind->onBoard.member = false;
    }
}
