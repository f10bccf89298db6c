// The tip shown before each round, and the two ways of pausing a round in play.
#include "board/in_game_main_layer.h"
#include "eng/actions.h"
#include "eng/director.h"
#include "eng/sprite.h"
#include "session/my_singleton.h"
#include "session/session.h"
#include "session/shell.h"
#include "ui/pictures_ahead.h"

void InGameMainLayer::loadToolTipHelp() {
    eng::Director* d = eng::Director::get();
    const eng::Size win = d->getWinSize();
    const float frameHeight = d->getFrameSize().height;
    Session* session = Session::current();

    tipShade = eng::Sprite::create(frameHeight > 850 && frameHeight < 860 ? "alpha_hd.png" : "alpha.png");
    tipShade->setPosition(win.width / 2, win.height / 2);
    addChild(tipShade, 500, kTipShadeTag);

    tipPicture = eng::Sprite::create(session->nextTipPicture());
    tipPicture->setPosition(win.width / 2, win.height / 2);
    addChild(tipPicture, 500, kTipPictureTag);

    Shell* shell = session->shell;
    if (shell->filesIn(Shell::FilesFor::Play)) {
        fadeToolTipHelp(2.5);
        return;
    }
    // A host still bringing in what the round shows next (a browser on a slow network): the
    // tip stays up until it is in, then fades as it would have.
    tipPicture->runAction(eng::Sequence::create({
        eng::DelayTime::create(2.5),
        eng::CallFunc::create(
            [this, shell] { shell->afterFilesIn(this, Shell::FilesFor::Play, [this] { fadeToolTipHelp(0); }); }),
    }));
}

void InGameMainLayer::fadeToolTipHelp(float after) {
    tipPicture->runAction(eng::Sequence::create({
        eng::DelayTime::create(after),
        eng::FadeOut::create(0.5),
        eng::CallFunc::create([this] { unloadToolTipHelp(); }),
    }));
    tipShade->runAction(eng::Sequence::create({eng::DelayTime::create(after), eng::FadeOut::create(0.5)}));
}

void InGameMainLayer::unloadToolTipHelp() {
    removeChildByTag(kTipPictureTag, true);
    removeChildByTag(kTipShadeTag, true);
    tipPicture = nullptr;
    tipShade = nullptr;

    Session* session = Session::current();
    session->tipIndex += 1;
    if (session->tipIndex > 6) session->tipIndex = 0;

    loadGridforPlay(nullptr);
}

void InGameMainLayer::openPauseOverlay() {
    Session* session = Session::current();
    endTouchOnPause();
    // Its buttons lead to the menu and to a new round.
    preparePicturesAfterTheRound(*session);
    session->shell->openPauseOverlay();
    session->isPaused = true;
    session->isGameRunning = false;
    eng::Director::get()->pause();
    pauseSchedulerAndActions();
}

void InGameMainLayer::callPause(eng::Ref*) {
    Session* session = Session::current();
    MySingleton* gm = MySingleton::sharedGameManager();
    if (session->isPaused || !gm->isGameActive) return;
    gm->isGameActive = false;
    openPauseOverlay();
    session->shell->playButtonSound();
}

void InGameMainLayer::onBackKey() {
    Session* session = Session::current();
    MySingleton* gm = MySingleton::sharedGameManager();
    if (gm->isPopupOpen || !session->isGameRunning) return;
    gm->isPopupOpen = true;
    gm->isGameActive = false;
    openPauseOverlay();
}
