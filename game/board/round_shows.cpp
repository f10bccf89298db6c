// What the board shows for each thing the round reports: bursts, blasts and sweeps as
// particles and frame animations, falls as moves, new tiles as sprites, and the sounds.
#include "board/box.h"
#include "board/in_game_main_layer.h"
#include "eng/actions.h"
#include "eng/audio.h"
#include "eng/particle_system.h"
#include "eng/progress_timer.h"
#include "model/sound_files.h"
#include "model/tile_kinds.h"
#include "session/session.h"
#include "ui/k4_animation.h"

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
// The single-precision value nearest 5/3: sixty ticks empty a full bar.
constexpr float kBarStep = 1.6666666f;

// A frame animation played once where a tile was.
void playOnce(eng::Node* board, const char* prefix, int frames, eng::Vec2 at) {
    k4Animation* fx = k4Animation::initK4Animation();
    fx->createAnimation(prefix, frames, 0.03f, 1);
    fx->setAnimPosition(static_cast<int>(at.x), static_cast<int>(at.y));
    board->addChild(fx);
}

}  // namespace

void InGameMainLayer::chainBurst(Box* tile, int colourId) {
    if (colourId < 1 || colourId > 4) return;
    const Burst& burst = kBursts[colourId - 1];
    if (Session::current()->isSoundOn) eng::Audio::get()->playEffect(burst.sound.file);
    for (const char* file : burst.particles) {
        if (!file) continue;
        eng::ParticleSystem* p = eng::ParticleSystem::create(file);
        p->setPosition(tile->getPosition());
        addChild(p);
    }
}

void InGameMainLayer::announcePowerUp() {
    if (!Session::current()->isSoundOn) return;
    eng::Audio* audio = eng::Audio::get();
    audio->setEffectsVolume(0.2f);
    audio->playEffect(sounds::kPowerUpEarned.file);
    audio->setEffectsVolume(1.0f);
}

void InGameMainLayer::callJuggle() {
    runAction(eng::Sequence::create({
        eng::DelayTime::create(0.8),
        eng::CallFunc::create([this] {
            round_->JuggleGems();
            showRoundEvents();
        }),
    }));
}

void InGameMainLayer::showRoundEvents() {
    using Kind = RoundEvent::Kind;
    for (const RoundEvent& e : round_->events()) {
        const int c = e.column;
        const int r = e.row;
        switch (e.kind) {
            case Kind::ChainBurst:
                chainBurst(grid[c][r], e.colourId);
                removeSpriteAt(c, r);
                break;
            case Kind::Removed: removeSpriteAt(c, r); break;
            case Kind::BombBlasted:
                playOnce(this, "greenBombBlast", 11, grid[c][r]->getPosition());
                removeSpriteAt(c, r);
                break;
            case Kind::LaneSwept: {
                eng::ParticleSystem* burst = eng::ParticleSystem::create("lotus_blast.plist");
                burst->setPosition(grid[c][r]->getPosition());
                addChild(burst);
                removeSpriteAt(c, r);
                break;
            }
            case Kind::StarCleared:
                // A tile hidden by a hint's blink goes without its show.
                if (grid[c][r]->isVisible()) playOnce(this, "Effect/effect0100", 12, grid[c][r]->getPosition());
                removeSpriteAt(c, r);
                break;
            case Kind::Fell:
                for (int k = r; k < kSpawnRow; ++k) {
                    Box* tile = grid[c][k + 1];
                    if (!tile) continue;
                    tile->stopAllActions();
                    tile->runAction(eng::MoveTo::create(kFallTime, cellPosition(tile, c, k)));
                    grid[c][k] = tile;
                    grid[c][k + 1] = nullptr;
                }
                break;
            case Kind::Spawned: {
                Box* tile = Box::box(*e.tile, true, true);
                const eng::Size s = tile->getContentSize();
                // One point below the cell above the spawn row, not on the spawn cell itself: a
                // new tile's first fall then starts from above the board's top edge.
                tile->setPosition(gridOriginX + s.width * c, gridOriginY + 9 * s.height - 1);
                addChild(tile, 0);
                grid[c][kSpawnRow] = tile;
                break;
            }
            case Kind::Made: {
                Box* tile = addTileSprite(*e.tile, c, r, 0);
                // A super tile's glow goes to its middle.
                if (eng::Sprite* glow = tile->glow()) {
                    const eng::Size s = tile->getContentSize();
                    glow->setPosition(s.height / 2, s.width / 2);
                }
                break;
            }
            case Kind::Renewed: addTileSprite(*e.tile, c, r, 2); break;
            case Kind::Swapped: {
                Box* a = grid[c][r];
                Box* b = grid[c][e.otherRow];
                grid[c][r] = b;
                grid[c][e.otherRow] = a;
                const eng::Vec2 pa = a->getPosition();
                a->setPosition(b->getPosition());
                b->setPosition(pa);
                break;
            }
            case Kind::TappedSound:
                if (Session::current()->isSoundOn) eng::Audio::get()->playEffect(e.sound->file);
                break;
            case Kind::PowerUpEarned: announcePowerUp(); break;
            case Kind::TimeAdded:
                if (timerBar) {
                    // Seven ticks' worth of bar, 7 × 5/3 points, worked out in double precision.
                    const double raised = double(timerBar->getPercentage()) + 7 * (5.0 / 3.0);
                    timerBar->setPercentage(static_cast<float>(raised));
                }
                break;
            case Kind::ChainMarksCleared:
                for (auto& column : grid) {
                    for (Box* t : column) {
                        if (t) t->setScale(1);
                    }
                }
                break;
            case Kind::BonusTickStarts:
                schedule(
                    "extraCountDown", [this](float dt) { extraCountDown(dt); }, 1.0);
                break;
            case Kind::HintBlink: grid[c][r]->runAction(eng::Blink::create(1.0, 3)); break;
            case Kind::ShuffleDue: callJuggle(); break;
            case Kind::ClockTicked:
                // On every frame: the bar is the player's clock.
                timerBar->setPercentage(timerBar->getPercentage() - kBarStep);
                break;
            case Kind::TimeUp: timeUp(); break;
        }
    }
    round_->clearEvents();
}
