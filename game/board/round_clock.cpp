// The round clock: sixty ticks, the time-up with its sweep and fireworks, and the insane
// bonus that five successful touches in a row start.
#include <cmath>

#include "board/box.h"
#include "board/in_game_main_layer.h"
#include "bridge/host_calls.h"
#include "eng/actions.h"
#include "eng/audio.h"
#include "eng/director.h"
#include "eng/particle_system.h"
#include "eng/progress_timer.h"
#include "eng/sprite.h"
#include "model/random48.h"
#include "screens/game_over_layer.h"
#include "session/my_singleton.h"
#include "session/session.h"
#include "shell/game_scene.h"
#include "shell/sound_files.h"

namespace {

constexpr int kRoundSeconds = 60;

// The single-precision value nearest 5/3: sixty ticks empty a full bar.
constexpr float kBarStep = 1.6666666f;

const char* scoreBand(int score) {
    if (score <= 50000) return "0 to 50000";
    if (score <= 100000) return "50000 - 100000";
    if (score <= 200000) return "100001 - 200000";
    return "above 200001";
}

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

int coinRewardFor(int touches) {
    for (const CoinBand& b : kCoinBands) {
        if (touches >= b.fromTouches) return b.coins;
    }
    return 0;
}

constexpr const char* kFireworks = "Fireworks_impact.plist";

}  // namespace

void InGameMainLayer::countDown(float /*dt*/) {
    elapsedSeconds += 1;
    checkgridIsBlockd(elapsedSeconds);
    // On every frame: the bar is the player's clock.
    timerBar->setPercentage(timerBar->getPercentage() - kBarStep);
    powerUpTickChecks();
    if (elapsedSeconds == kRoundSeconds) timeUp();
    retireTimedPowerTiles();
}

void InGameMainLayer::timeUp() {
    Session* session = Session::current();
    MySingleton* gm = MySingleton::sharedGameManager();

    host_calls::sendFlurryEvent(scoreBand(gm->currentScore));

    if (insaneIndicator) {
        removeChild(insaneIndicator, true);
        insaneIndicator = nullptr;
    }
    if (insaneBlink) {
        insaneBlink->release();
        insaneBlink = nullptr;
    }

    gm->isGameActive = false;
    // The sweep destroys tiles from here on: a pause overlay opened now would resume them.
    session->isGameRunning = false;

    unschedule("countDown");

    coinReward = coinRewardFor(gm->roundCoins);
    gm->roundCoins = coinReward;

    session->writeGameData();
    session->readGameData();

    stopAllActions();
    unscheduleAllSelectors();

    const eng::Size win = eng::Director::get()->getWinSize();
    eng::Sprite* timesUp = eng::Sprite::create("Tup.png");
    timesUp->setPosition(win.width / 2, win.height / 2);
    timesUp->setScale(1.3f);
    // The fade only runs from the next frame; this one is drawn too.
    timesUp->setOpacity(0);
    timesUp->runAction(eng::Sequence::create({
        eng::FadeIn::create(0.5),
        eng::DelayTime::create(1.0),
        eng::FadeOut::create(1.0),
        eng::CallFunc::create([this] { unloadTimesUpAlert(); }),
    }));
    addChild(timesUp, 100, kCueTag);
}

void InGameMainLayer::unloadTimesUpAlert() {
    sweepTiles.clear();
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kVisibleRows; ++r) {
            if (grid[c][r]) sweepTiles.push_back(grid[c][r]);
        }
    }
    schedule(
        "TickMe", [this](float dt) { TickMe(dt); }, 0, static_cast<unsigned>(sweepTiles.size()), 1.0);
}

void InGameMainLayer::TickMe(float /*dt*/) {
    generator().seed(static_cast<long>(std::floor(eng::Director::get()->now())));
    if (sweepTiles.empty()) {
        unschedule("TickMe");
        tileUnloadCounter();
        return;
    }
    const size_t index = static_cast<unsigned long>(generator().next()) % sweepTiles.size();
    Box* tile = sweepTiles[index];
    eng::Sprite* mark = eng::Sprite::create("ingame_tile_5.png");
    mark->setPosition(tile->getPosition());
    addChild(mark);
    // Empty the cell too, so nothing that walks the grid later meets a destroyed tile.
    for (auto& column : grid) {
        for (Box*& cell : column) {
            if (cell == tile) cell = nullptr;
        }
    }
    removeChild(tile, true);
    sweepTiles.erase(sweepTiles.begin() + static_cast<long>(index));
}

void InGameMainLayer::tileUnloadCounter() {
    // The fireworks play whatever the sound switch says.
    eng::Audio::get()->playEffect(sounds::kFireworks.file);
    eng::ParticleSystem* p = eng::ParticleSystem::create(kFireworks);
    p->setPosition(375, 400);
    addChild(p);
    scheduleOnce(
        "animTwo", [this](float dt) { animTwo(dt); }, 1.0);
}

void InGameMainLayer::animTwo(float /*dt*/) {
    eng::ParticleSystem* p = eng::ParticleSystem::create(kFireworks);
    p->setPosition(175, 300);
    addChild(p);
    scheduleOnce(
        "animThree", [this](float dt) { animThree(dt); }, 1.0);
}

void InGameMainLayer::animThree(float /*dt*/) {
    eng::ParticleSystem* p = eng::ParticleSystem::create(kFireworks);
    p->setPosition(300, 250);
    addChild(p);
    scheduleOnce(
        "loadGameOverTransition", [this](float dt) { loadGameOverTransition(dt); }, 3.0);
}

void InGameMainLayer::loadGameOverTransition(float /*dt*/) {
    GameScene::sharedScene()->addChild(GameOverLayer::init(MySingleton::sharedGameManager()->currentScore), 10);
}

void InGameMainLayer::streakStep() {
    if (successStreak == 1) {
        streakFirstSecond = elapsedSeconds;
    } else if (successStreak == 10) {
        streakTenthSecond = elapsedSeconds;
    }
    // Every fifth successful touch in a row starts it. (A time limit from the streak's first
    // and tenth seconds cannot hold at the fifth touch: the tenth is not taken yet, and once
    // timer tiles set the clock below -10 it only dropped the streak.)
    if (successStreak == 5 && !insaneBonusOn) {
        schedule(
            "extraCountDown", [this](float dt) { extraCountDown(dt); }, 1.0);
    }
}

void InGameMainLayer::hideInsaneIndicator() {
    if (insaneBlink) {
        if (insaneIndicator) insaneIndicator->stopAction(insaneBlink);
        insaneBlink->release();
        insaneBlink = nullptr;
    }
    if (insaneIndicator) insaneIndicator->setVisible(false);
}

void InGameMainLayer::extraCountDown(float /*dt*/) {
    eng::Audio* audio = eng::Audio::get();
    const bool soundOn = Session::current()->isSoundOn;

    if (!insaneBonusOn && insaneIndicator) {
        insaneIndicator->setVisible(true);
        if (insaneBlink) insaneBlink->release();
        insaneBlink = eng::Blink::create(360, 1980);
        insaneBlink->retain();  // held so that stopping it later never names a finished action
        insaneIndicator->runAction(insaneBlink);
    }
    insaneBonusOn = true;
    secondsSinceMove += 1;
    if (soundOn) insaneSoundId = static_cast<int>(audio->playEffect(sounds::kInsaneBonus.file));

    if (secondsSinceMove > 4) {
        unschedule("extraCountDown");
        insaneBonusOn = false;
        if (soundOn) audio->stopEffect(static_cast<unsigned>(insaneSoundId));
        successStreak = 0;
        streakFirstSecond = 0;
        streakTenthSecond = 0;
        hideInsaneIndicator();
    }

    if (successStreak == 0 && insaneBonusOn) {
        // Only this ending and the set-up reset the count, so a count left at 1 by an
        // earlier break ends the next break's bonus at its first tick.
        if (ticksAfterStreak == 1) {
            unschedule("extraCountDown");
            audio->stopEffect(static_cast<unsigned>(insaneSoundId));
            insaneBonusOn = false;
            successStreak = 0;
            streakFirstSecond = 0;
            streakTenthSecond = 0;
            ticksAfterStreak = 0;
            hideInsaneIndicator();
        } else {
            ticksAfterStreak += 1;
        }
    }
}
