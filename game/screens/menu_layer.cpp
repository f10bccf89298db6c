/*
 * Builds the main menu and handles its buttons. initLayer restarts the music if sound is on, puts
 * the shared popup and round flags back to their idle state, adds the buttons and finally adds the
 * rating prompt. The handlers for Play, Help and the sound switch first check the flags in
 * MySingleton, so they do nothing while the help pages or the exit confirmation are up. Play hands
 * over to the Shell, which replaces this menu with a board.
 */
#include "screens/menu_layer.h"

#include "bridge/host_calls.h"
#include "eng/audio.h"
#include "eng/director.h"
#include "eng/menu.h"
#include "eng/sprite.h"
#include "model/sound_files.h"
#include "screens/instructions_layer.h"
#include "screens/rate_app_k4.h"
#include "session/my_singleton.h"
#include "session/session.h"
#include "session/shell.h"
#include "ui/screen_layout.h"

namespace {
// The three heights are measured from topMargin. On a listed frame with a window height of 854 the
// margin is 27, so Play sits at 389; with a window height of 800 the margin is 0 and it sits at
// 362.
constexpr float kButtonX = 240;
constexpr float kPlayY = 362;
constexpr float kHelpY = 272;
constexpr float kSoundY = 182;
}  // namespace

MenuLayer* MenuLayer::initMenuLayer() {
    auto* menu = new MenuLayer();
    menu->initLayer();
    menu->autorelease();
    return menu;
}

MenuLayer* MenuLayer::initLayer() {
    eng::Director* director = eng::Director::get();
    Session* session = Session::current();
    MySingleton* manager = MySingleton::sharedGameManager();
    const eng::Size w = director->getWinSize();

    setBackKeyEnabled(true);
    // Other frames keep the buttons on their places on the centred background.
    topMargin = screen_layout::isListedFrame(director->getFrameSize()) ? ((w.height > 820 && w.height < 860) ? 27 : 0)
                                                                       : screen_layout::unlistedTopMargin(w.height);

    // Stopping first makes the track start afresh each time the menu is built with sound on.
    if (session->isSoundOn) {
        eng::Audio::get()->stopBackgroundMusic();
        eng::Audio::get()->playBackgroundMusic(sounds::kMusic.file, true);
    }

    session->readGameData();
    session->writeGameData();

    session->isGameRunning = false;
    // The game over screen's back key raises this flag and isPopupOpen just before it asks for a
    // menu. If this one stayed up, the button handlers below would refuse every press.
    manager->isExitConfirmOpen = false;
    manager->isPopupOpen = false;
    manager->isStartingGame = false;
    session->leaderboardFromMenu = true;

    const float frameHeight = director->getFrameSize().height;
    eng::Sprite* background =
        eng::Sprite::create(frameHeight > 820 && frameHeight < 860 ? "Menu_bg_hd.png" : "Menu_bg.png");
    background->setPosition(w.width / 2, w.height / 2);
    addChild(background, 1);

    eng::Menu* play = eng::Menu::create({eng::MenuItemImage::create("Menu_btn_P_1.png", "Menu_btn_P_2.png",
                                                                    eng::menuHandler(this, &MenuLayer::onPlay))});
    play->setPosition(kButtonX, topMargin + kPlayY);
    addChild(play, 2);

    removeChildByTag(kSoundOnTag, true);
    removeChildByTag(kSoundOffTag, true);
    addSoundButton(session->isSoundOn);

    eng::Menu* help = eng::Menu::create({eng::MenuItemImage::create("Menu_btn_I_1.png", "Menu_btn_I_2.png",
                                                                    eng::menuHandler(this, &MenuLayer::onHelp))});
    help->setPosition(kButtonX, topMargin + kHelpY);
    addChild(help, 2);

    // Arms onBackKey, which disarms itself on the first press.
    backKeyEnabled = true;

    host_calls::showVServe("showvserve");

    // Creating the prompt already counts one use, whether or not its question appears, so each
    // menu built moves the count on. The z of 1000 puts it above the buttons and the help pages.
    addChild(RateAppK4::initRateAppK4(), 1000, kRatePromptTag);
    return this;
}

// Used for the first build and for each switch. The tag records the state shown, and both states
// share one position, so the old button must be removed before the new one is added.
void MenuLayer::addSoundButton(bool soundOn) {
    eng::MenuItemImage* item = soundOn ? eng::MenuItemImage::create("Menu_btn_SOn_1.png", "Menu_btn_SOn_2.png",
                                                                    eng::menuHandler(this, &MenuLayer::onSettings))
                                       : eng::MenuItemImage::create("Menu_btn_SOff_1.png", "Menu_btn_SOff_2.png",
                                                                    eng::menuHandler(this, &MenuLayer::onSettings));
    eng::Menu* menu = eng::Menu::create({item});
    menu->setPosition(kButtonX, topMargin + kSoundY);
    addChild(menu, 2, soundOn ? kSoundOnTag : kSoundOffTag);
}

void MenuLayer::onPlay(eng::Ref*) {
    MySingleton* manager = MySingleton::sharedGameManager();
    if (manager->isExitConfirmOpen || manager->isHelpOpen) return;
    Shell* root = Shell::current();
    Session* session = Session::current();

    // Stays up until the board has been built and the score set to zero.
    manager->isStartingGame = true;
    root->playButtonSound();
    eng::Audio::get()->stopBackgroundMusic();
    manager->isGameActive = true;
    session->writeGameData();
    stopAllActions();
    unscheduleAllSelectors();
    // Play's own button goes here and the menu itself may go in addGameLayer, so from this point
    // on only locals and singletons are used.
    removeAllChildren(true);
    root->addGameLayer(nullptr);  // replaces this menu with a new board
    session->writeGameData();
    manager->currentScore = 0;
    manager->isStartingGame = false;
}

// The switch is not saved and plays no click.
void MenuLayer::onSettings(eng::Ref*) {
    MySingleton* manager = MySingleton::sharedGameManager();
    if (manager->isExitConfirmOpen || manager->isHelpOpen) return;
    Session* session = Session::current();
    eng::Audio* audio = eng::Audio::get();

    // Both tags are removed whichever button is up, so exactly one switch remains. The sound is
    // paused and not stopped, which lets the other branch resume it.
    if (session->isSoundOn) {
        session->isSoundOn = false;
        removeChildByTag(kSoundOffTag, true);
        removeChildByTag(kSoundOnTag, true);
        addSoundButton(false);
        audio->pauseAllEffects();
        audio->pauseBackgroundMusic();
    } else {
        session->isSoundOn = true;
        removeChildByTag(kSoundOnTag, true);
        removeChildByTag(kSoundOffTag, true);
        addSoundButton(true);
        audio->resumeAllEffects();
        audio->resumeBackgroundMusic();
    }
}

void MenuLayer::onHelp(eng::Ref*) {
    MySingleton* manager = MySingleton::sharedGameManager();
    if (manager->isExitConfirmOpen || manager->isHelpOpen) return;
    // Raised before the layer is added; InstructionsLayer lowers it again in onBack.
    manager->isHelpOpen = true;
    Shell::current()->playButtonSound();
    addChild(InstructionsLayer::initInstructionsLayer(), 10);
}

void MenuLayer::onBackKey() {
    if (!backKeyEnabled) return;
    // Disarmed before the confirmation opens, so a second press cannot open another one on top.
    backKeyEnabled = false;
    MySingleton* manager = MySingleton::sharedGameManager();
    manager->isPopupOpen = true;
    manager->isExitConfirmOpen = true;
    BackButtonFunc();
}
