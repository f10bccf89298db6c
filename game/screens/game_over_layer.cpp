/*
 * Builds the screen that ends a round: it puts the session's round flags back, adds the round's
 * coins to the stored total, raises the stored high score if it was beaten, and shows both scores
 * on a panel with three buttons. init makes the layer and hands the score to initLayer, which does
 * all the work; after that only the handlers run. Retry and Menu leave through the Shell, which
 * puts up the next layer, while Share leaves the screen standing. Labels and buttons are children
 * of the panel, so their positions are in the panel's own coordinates.
 */
#include "screens/game_over_layer.h"

#include <cstdio>
#include <string>

#include "bridge/host_calls.h"
#include "eng/director.h"
#include "eng/label.h"
#include "eng/menu.h"
#include "eng/sprite.h"
#include "model/power_tile_kinds.h"
#include "model/saturating_add.h"
#include "session/my_singleton.h"
#include "session/session.h"
#include "session/shell.h"
#include "ui/pictures_ahead.h"

namespace {

constexpr float kButtonY = 70;
constexpr float kFinalScoreY = 274.92f;
constexpr float kHighScoreY = 184.92f;
constexpr const char* kFont = "tahomabd.ttf";
constexpr float kFontSize = 19;
constexpr eng::Color3B kLabelColour{255, 168, 0};

}  // namespace

GameOverLayer* GameOverLayer::init(int score) {
    auto* layer = new GameOverLayer();
    layer->initLayer(score);
    layer->autorelease();
    return layer;
}

GameOverLayer* GameOverLayer::initLayer(int roundScore) {
    eng::Director* director = eng::Director::get();
    Session* session = Session::current();
    MySingleton* manager = MySingleton::sharedGameManager();
    const eng::Size w = director->getWinSize();

    score = roundScore;
    session->lastScore = roundScore;
    setBackKeyEnabled(true);
    // MenuLayer sets this flag to true when it is built, so it tells which of the two screens was
    // built last.
    session->leaderboardFromMenu = false;

    clearPowerUpSwitches(session->switches);
    session->isPaused = false;
    session->isGameRunning = false;

    const float frameHeight = director->getFrameSize().height;
    // Both bounds are exclusive: a frame height of 854 takes the hd picture, while 850 and 860
    // take the plain one.
    eng::Sprite* background =
        eng::Sprite::create(frameHeight > 850 && frameHeight < 860 ? "Menu_bg_hd.png" : "Menu_bg.png");
    background->setPosition(w.width / 2, w.height / 2);
    addChild(background, 8);

    setBoardPicturesAside();
    resultPanel = eng::Sprite::create("gameO_bg.png");
    resultPanel->setPosition(w.width / 2, w.height / 2 - 40);
    addChild(resultPanel, 9);

    clearPowerUpSwitches(session->switches);

    // The round is banked here and only here.
    session->readGameData();
    // The order is read, change, write. A read placed after the addition could put the stored
    // total back over the new one. saturatingAdd keeps a very large total from wrapping round.
    session->progress.global_TotalCoins = saturatingAdd(session->progress.global_TotalCoins, manager->roundCoins);
    // An equal score leaves the record alone. The labels are made after this step, so a new record
    // shows the same number twice: with 400 stored and 520 scored, both read 520.
    if (session->lastScore > session->progress.global_HighScore)
        session->progress.global_HighScore = session->lastScore;
    session->writeGameData();

    const float panelWidth = resultPanel->getContentSize().width;
    finalScoreLabel = eng::Label::create(std::to_string(session->lastScore), kFont, kFontSize);
    finalScoreLabel->setColor(kLabelColour);
    finalScoreLabel->setPosition(panelWidth / 2, kFinalScoreY);
    resultPanel->addChild(finalScoreLabel, 11);

    highScoreLabel = eng::Label::create(std::to_string(session->progress.global_HighScore), kFont, kFontSize);
    highScoreLabel->setColor(kLabelColour);
    highScoreLabel->setPosition(panelWidth / 2, kHighScoreY);
    resultPanel->addChild(highScoreLabel, 11);

    eng::MenuItemImage* retry = eng::MenuItemImage::create("gameO_btn_P_1.png", "gameO_btn_P_2.png",
                                                           eng::menuHandler(this, &GameOverLayer::onRetryGame));
    eng::Menu* retryMenu = eng::Menu::create({retry});
    // Retry and Share mirror each other. With a panel 400 wide and buttons 100 wide, Retry sits at
    // x 310 and Share at x 90, each 90 from its own edge.
    retryMenu->setPosition(panelWidth - retry->getContentSize().width + 10, kButtonY);
    resultPanel->addChild(retryMenu, 9, kRetryTag);

    eng::MenuItemImage* menu = eng::MenuItemImage::create("gameO_btn_menu_1.png", "gameO_btn_menu_2.png",
                                                          eng::menuHandler(this, &GameOverLayer::onMainMenu));
    eng::Menu* menuMenu = eng::Menu::create({menu});
    menuMenu->setPosition(panelWidth / 2, kButtonY);
    resultPanel->addChild(menuMenu, 9, kMenuTag);

    eng::MenuItemImage* share = eng::MenuItemImage::create("gameO_btn_fb_1.png", "gameO_btn_fb_2.png",
                                                           eng::menuHandler(this, &GameOverLayer::onFacebookShare));
    eng::Menu* shareMenu = eng::Menu::create({share});
    shareMenu->setPosition(share->getContentSize().width - 10, kButtonY);
    resultPanel->addChild(shareMenu, 9);

    host_calls::showVServe("showvserve");
    return this;
}

// Starts a new round from a zero score. The three pointers are cleared because their nodes go with
// removeAllChildren, and the switch to the new board comes last because it takes this layer away.
void GameOverLayer::onRetryGame(eng::Ref*) {
    Shell* root = Shell::current();
    Session* session = Session::current();
    MySingleton* manager = MySingleton::sharedGameManager();

    root->playButtonSound();
    manager->currentScore = 0;
    session->writeGameData();
    manager->isGameActive = true;
    stopAllActions();
    unscheduleAllSelectors();
    removeAllChildren(true);
    resultPanel = nullptr;
    finalScoreLabel = nullptr;
    highScoreLabel = nullptr;
    // The root's switch takes the board and this screen with it.
    root->addGameLayer(nullptr);
}

void GameOverLayer::onMainMenu(eng::Ref*) {
    Shell* root = Shell::current();
    Session* session = Session::current();
    root->playButtonSound();
    // The layer may be destroyed here, so the lines after it use only the locals fetched above and
    // no member.
    removeFromParent(true);
    root->addMenuLayer(nullptr);
    session->writeGameData();
}

void GameOverLayer::onFacebookShare(eng::Ref*) {
    Shell* root = Shell::current();
    Session* session = Session::current();
    char text[300] = {};
    // An int prints as at most 11 characters, so the whole text stays well within the buffer.
    std::snprintf(text, sizeof text, "I just scored %d points in Drummel Foss. Beat my scores! Play Today! Its Free!",
                  session->lastScore);
    host_calls::fb_CheckSession(text);
    root->playButtonSound();
}

// Does nothing while a popup is open. Since it raises isPopupOpen itself, a second press that
// arrives before the new menu is built returns at once.
void GameOverLayer::onBackKey() {
    MySingleton* manager = MySingleton::sharedGameManager();
    if (manager->isPopupOpen) return;
    Shell* root = Shell::current();
    Session* session = Session::current();
    manager->isExitConfirmOpen = true;
    manager->isPopupOpen = true;
    root->playButtonSound();
    removeFromParent(true);
    // The new menu clears both flags again.
    root->addMenuLayer(nullptr);
    session->writeGameData();
}
