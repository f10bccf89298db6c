// The tip shown before each round, and the two ways of pausing a round in play.
#include "board/in_game_main_layer.h"
#include "eng/actions.h"
#include "eng/director.h"
#include "eng/sprite.h"
#include "screens/pause_layer.h"
#include "shell/game_scene.h"
#include "shell/my_singleton.h"
#include "shell/pictures_ahead.h"

void InGameMainLayer::loadToolTipHelp() {
    eng::Director* d = eng::Director::get();
    const eng::Size win = d->getWinSize();
    const float frameHeight = d->getFrameSize().height;
    GameScene* root = GameScene::sharedScene();

    tipShade = eng::Sprite::create(frameHeight > 850 && frameHeight < 860 ? "alpha_hd.png" : "alpha.png");
    tipShade->setPosition(win.width / 2, win.height / 2);
    addChild(tipShade, 500, kTipShadeTag);

    tipPicture = eng::Sprite::create(GameScene::tipPictureName(root->hintIndexArray[root->tipIndex]));
    tipPicture->setPosition(win.width / 2, win.height / 2);
    addChild(tipPicture, 500, kTipPictureTag);

    if (root->filesIn(GameScene::FilesFor::Play)) {
        fadeToolTipHelp(2.5);
        return;
    }
    // A host still bringing in what the round shows next (a browser on a slow network): the
    // tip stays up until it is in, then fades as it would have.
    tipPicture->runAction(eng::Sequence::create({
        eng::DelayTime::create(2.5),
        eng::CallFunc::create(
            [this, root] { root->afterFilesIn(this, GameScene::FilesFor::Play, [this] { fadeToolTipHelp(0); }); }),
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

    GameScene* root = GameScene::sharedScene();
    root->tipIndex += 1;
    if (root->tipIndex > 6) root->tipIndex = 0;
    prepareNextTip(*root);

    loadGridforPlay(nullptr);
}

void InGameMainLayer::openPauseOverlay() {
    GameScene* root = GameScene::sharedScene();
    endTouchOnPause();
    root->addChild(PauseLayer::initPauseLayer());
    root->isPaused = true;
    root->isGameRunning = false;
    eng::Director::get()->pause();
    pauseSchedulerAndActions();
}

void InGameMainLayer::callPause(eng::Ref*) {
    GameScene* root = GameScene::sharedScene();
    MySingleton* gm = MySingleton::sharedGameManager();
    if (root->isPaused || !gm->isGameActive) return;
    gm->isGameActive = false;
    openPauseOverlay();
    root->playButtonSound();
}

void InGameMainLayer::onBackKey() {
    GameScene* root = GameScene::sharedScene();
    MySingleton* gm = MySingleton::sharedGameManager();
    if (gm->isPopupOpen || !root->isGameRunning) return;
    gm->isPopupOpen = true;
    gm->isGameActive = false;
    openPauseOverlay();
}
