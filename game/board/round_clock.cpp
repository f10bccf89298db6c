// The round clock on the board: its ticks, the time-up with its sweep and fireworks, and
// the insane bonus's banner and sound.
#include <cmath>

#include "board/box.h"
#include "board/in_game_main_layer.h"
#include "bridge/host_calls.h"
#include "eng/actions.h"
#include "eng/audio.h"
#include "eng/director.h"
#include "eng/particle_system.h"
#include "eng/sprite.h"
#include "model/sound_files.h"
#include "session/my_singleton.h"
#include "session/session.h"
#include "session/shell.h"
#include "ui/pictures_ahead.h"

namespace {

constexpr const char* kFireworks = "Fireworks_impact.plist";

// Whole seconds, rounded down: 12.9 gives 12.
long clockSecond() { return static_cast<long>(std::floor(eng::Director::get()->now())); }

}  // namespace

// The bar's step and the time-up both arrive as events, so timeUp() is reached through
// showRoundEvents().
void InGameMainLayer::countDown(float /*dt*/) {
    round_->countDown();
    showRoundEvents();
}

// Runs inside the loop of showRoundEvents(), before the event list is cleared; calling that method
// from here would show the same events again.
void InGameMainLayer::timeUp() {
    Session* session = Session::current();
    MySingleton* gm = MySingleton::sharedGameManager();

    host_calls::sendFlurryEvent(Round::scoreBand(gm->currentScore));

    if (insaneIndicator) {
        removeChild(insaneIndicator, true);
        insaneIndicator = nullptr;
    }
    // Gives back the reference extraCountDown() retained.
    if (insaneBlink) {
        insaneBlink->release();
        insaneBlink = nullptr;
    }

    // Touches and callPause() test this flag while the back key tests isGameRunning, so both must
    // drop.
    gm->isGameActive = false;
    // The sweep destroys tiles from here on: a pause overlay opened now would resume them.
    session->isGameRunning = false;

    unschedule("countDown");

    // The round's coins are its reward by now.
    session->writeGameData();
    session->readGameData();
    preparePicturesAfterTheRound(*session);

    // Also ends a shuffle still waiting in callJuggle() and the bonus tick. It has to come before
    // the time-up steps below, which lead to new schedules.
    stopAllActions();
    unscheduleAllSelectors();

    const eng::Size win = eng::Director::get()->getWinSize();
    eng::Sprite* timesUp = eng::Sprite::create("Tup.png");
    timesUp->setPosition(win.width / 2, win.height / 2);
    timesUp->setScale(1.3f);
    // The fade only runs from the next frame; this one is drawn too.
    timesUp->setOpacity(0);
    // The sweep starts after 0.5 + 1.0 + 1.0 = 2.5 seconds. The sequence runs on the picture, not
    // on the board.
    timesUp->runAction(eng::Sequence::create({
        eng::FadeIn::create(0.5),
        eng::DelayTime::create(1.0),
        eng::FadeOut::create(1.0),
        eng::CallFunc::create([this] { unloadTimesUpAlert(); }),
    }));
    addChild(timesUp, 100, kCueTag);
}

// The fireworks follow only from a TickMe() call that gets no cell, so the repeat count must leave
// room for that call after the last tile.
void InGameMainLayer::unloadTimesUpAlert() {
    round_->unloadTimesUpAlert();
    schedule(
        "TickMe", [this](float dt) { TickMe(dt); }, 0, static_cast<unsigned>(round_->sweepTiles.size()), 1.0);
}

void InGameMainLayer::TickMe(float /*dt*/) {
    const std::optional<Round::Cell> swept = round_->TickMe(clockSecond());
    // Unscheduled first, so that no further tick can start the fireworks a second time.
    if (!swept) {
        unschedule("TickMe");
        tileUnloadCounter();
        return;
    }
    const auto [c, r] = *swept;
    Box* tile = grid[c][r];
    // The mark takes its place from the tile, so it is set before the tile's sprite goes.
    eng::Sprite* mark = eng::Sprite::create("ingame_tile_5.png");
    mark->setPosition(tile->getPosition());
    addChild(mark);
    removeSpriteAt(c, r);
}

// First of three bursts, each scheduling the next: they come 0, 1 and 2 seconds after the sweep,
// and the result follows at 5 seconds.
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
    Shell::current()->showRoundResult(MySingleton::sharedGameManager()->currentScore);
}

// The blink is stopped before its reference is released, while the pointer is still good. The
// indicator is only hidden, so a later bonus can show it again; timeUp() removes it for good.
void InGameMainLayer::hideInsaneIndicator() {
    if (insaneBlink) {
        if (insaneIndicator) insaneIndicator->stopAction(insaneBlink);
        insaneBlink->release();
        insaneBlink = nullptr;
    }
    if (insaneIndicator) insaneIndicator->setVisible(false);
}

// Works from the tick the round returns: a start shows the banner, and either kind of end
// unschedules this method and hides it.
void InGameMainLayer::extraCountDown(float /*dt*/) {
    eng::Audio* audio = eng::Audio::get();
    const bool soundOn = Session::current()->isSoundOn;
    const Round::BonusTick tick = round_->extraCountDown();

    if (tick.started && insaneIndicator) {
        insaneIndicator->setVisible(true);
        // Drops the hold on an earlier blink before the pointer is overwritten.
        if (insaneBlink) insaneBlink->release();
        // 1980 blinks in 360 seconds is 5.5 a second; hideInsaneIndicator() is what normally cuts
        // it short.
        insaneBlink = eng::Blink::create(360, 1980);
        insaneBlink->retain();  // held so that stopping it later never names a finished action
        insaneIndicator->runAction(insaneBlink);
    }
    // Played on each tick, the ending one included, so the id names the newest effect and the
    // stops below act on that one.
    if (soundOn) insaneSoundId = static_cast<int>(audio->playEffect(sounds::kInsaneBonus.file));

    if (tick.endedIdle) {
        unschedule("extraCountDown");
        if (soundOn) audio->stopEffect(static_cast<unsigned>(insaneSoundId));
        hideInsaneIndicator();
    }
    if (tick.endedAfterStreak) {
        unschedule("extraCountDown");
        // Stopped whatever the sound switch says, which also covers an effect begun before the
        // sound was turned off.
        audio->stopEffect(static_cast<unsigned>(insaneSoundId));
        hideInsaneIndicator();
    }
}
