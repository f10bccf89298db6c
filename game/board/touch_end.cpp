// The end of a touch: the chain is removed and scored, a tapped power tile fires, the
// touch counts as successful or not, the columns fall and refill, and the touch is cleared.
#include <string>

#include "board/box.h"
#include "board/in_game_main_layer.h"
#include "eng/actions.h"
#include "eng/audio.h"
#include "eng/label.h"
#include "eng/particle_system.h"
#include "eng/touch.h"
#include "model/random48.h"
#include "powerups/power_tile_kinds.h"
#include "session/my_singleton.h"
#include "session/session.h"
#include "shell/game_scene.h"
#include "shell/sound_files.h"

namespace {

struct Burst {
    const sounds::SoundFile& sound;
    const char* particles[2];
};

// By colour id 1..4; other ids burst silently and unseen.
constexpr Burst kBursts[] = {
    {sounds::kCracker, {"Green_blast.plist", nullptr}},
    {sounds::kCracker, {"Red_blast.plist", nullptr}},
    {sounds::kCracker, {"Blue_blast.plist", nullptr}},
    {sounds::kBigBomb, {"White_blast.plist", "lotus_blast.plist"}},
};

constexpr double kFallTime = 0.01;

}  // namespace

void InGameMainLayer::chainBurst(Box* tile) {
    if (tile->colourId < 1 || tile->colourId > 4) return;
    const Burst& burst = kBursts[tile->colourId - 1];
    if (Session::current()->isSoundOn) eng::Audio::get()->playEffect(burst.sound.file);
    for (const char* file : burst.particles) {
        if (!file) continue;
        eng::ParticleSystem* p = eng::ParticleSystem::create(file);
        p->setPosition(tile->getPosition());
        addChild(p);
    }
}

void InGameMainLayer::onTouchesEnded(const std::vector<eng::Touch*>& touches) {
    MySingleton* gm = MySingleton::sharedGameManager();
    const eng::Vec2 end = touches.empty() ? eng::Vec2() : touches.front()->getLocation();

    removeGlowMarkers();
    lastTouchEndSecond = elapsedSeconds;
    scoredChainLength = chainLength;
    if (!gm->isGameActive) return;

    if (chainLength > 2) {
        for (int c = 0; c < kColumns; ++c) {
            for (int r = 0; r < kRows; ++r) {
                Box* tile = grid[c][r];
                if (!tile || tile->inChain != 1) continue;
                chainBurst(tile);
                const PowerTileKind* kind = findPowerTileKind(tile->powerKind);
                if (kind && (kind->triggers & kClearedInChain)) this->*kind->cleared.member += 1;
                removeTileAt(c, r);
            }
        }
    }

    ScoreValue();
    tapDispatch(end);
    successBookkeeping();
    DroppingTiles();
    powerUpChecks();
    streakStep();

    clearChainMarks();

    updateLaneCharge();

    scoredChainLength = chainLength;
    if (scoreLabel) scoreLabel->setString(std::to_string(gm->currentScore));

    scoredChainLength = 0;
    chainLength = 0;
    chargeChainLength = 0;
    zeroPowerTileTouchFields(*this);
    VisibilityFalse();
    touchActive = false;
    tapArmed = false;
}

void InGameMainLayer::successBookkeeping() {
    MySingleton* gm = MySingleton::sharedGameManager();
    const bool successful = chainLength > 2 || anyPowerTileFired(*this);
    countTouchTowardStreaks(*this, successful);
    if (successful) {
        gm->roundCoins += 1;
        successStreak += 1;
    } else {
        successStreak = 0;
    }
    secondsSinceMove = 0;
}

void InGameMainLayer::DroppingTiles() {
    // Each handled hole drops its column by one cell and adds one tile at the top, then a
    // nested pass starts over; with 63 cells the nesting stays shallow.
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            if (grid[c][r]) continue;
            if (r != kSpawnRow && !grid[c][r + 1]) continue;  // left for a later pass
            for (int k = r; k < kSpawnRow; ++k) {
                Box* tile = grid[c][k + 1];
                if (!tile) continue;
                tile->stopAllActions();
                tile->runAction(eng::MoveTo::create(kFallTime, cellPosition(tile, c, k)));
                grid[c][k] = tile;
                grid[c][k + 1] = nullptr;
            }
            addTiles(c, kSpawnRow);
            DroppingTiles();
        }
    }
}

void InGameMainLayer::addTiles(int column, int /*row*/) {
    const long draw = generator().next();
    if (grid[column][kSpawnRow]) return;
    Box* tile = Box::box(plainColourName(draw), true, true);
    tile->powerKind = Box::kPlain;
    const eng::Size s = tile->getContentSize();
    // One point below the cell above the spawn row, not on the spawn cell itself: a new
    // tile's first fall then starts from above the board's top edge.
    tile->setPosition(gridOriginX + s.width * column, gridOriginY + 9 * s.height - 1);
    addChild(tile, 0);
    grid[column][kSpawnRow] = tile;
}
