/*
 * Builds the pause overlay and carries out the ways to leave it. Play and the back key share
 * resumeRound, which clears any half-drawn chain from the board and lets the round go on. Menu and
 * Retry drop the round: both clear the power-up switches, resume the director and ask the Shell
 * for the next layer. The sound switch changes the setting in place and keeps the overlay open.
 * All four buttons are children of pausePanel, so their positions are relative to it.
 */
#include "screens/pause_layer.h"

#include "board/box.h"
#include "board/in_game_main_layer.h"
#include "eng/audio.h"
#include "eng/director.h"
#include "eng/menu.h"
#include "eng/sprite.h"
#include "model/power_tile_kinds.h"
#include "session/my_singleton.h"
#include "session/session.h"
#include "session/shell.h"

namespace {

// The lowest button, the sound switch, sits at this height; the other three are counted up from
// it.
constexpr float kColumnBottom = 45;
constexpr float kButtonGap = 6;
constexpr int kButtonZ = 2;

}  // namespace

PauseLayer* PauseLayer::initPauseLayer() {
    auto* layer = new PauseLayer();
    layer->initLayer();
    layer->autorelease();
    return layer;
}

PauseLayer* PauseLayer::initLayer() {
    eng::Director* director = eng::Director::get();
    const eng::Size w = director->getWinSize();
    const float frameHeight = director->getFrameSize().height;

    setBackKeyEnabled(true);

    eng::Sprite* dimmer = eng::Sprite::create(frameHeight > 820 && frameHeight < 860 ? "alpha_hd.png" : "alpha.png");
    dimmer->setPosition(w.width / 2, w.height / 2);
    addChild(dimmer, 0);

    pausePanel = eng::Sprite::create("paused_bg.png");
    pausePanel->setPosition(w.width / 2, w.height / 2);
    addChild(pausePanel, 1);

    // Both states take 1001 here; only the switch tells them apart by tag.
    addSoundButton(Session::current()->isSoundOn, kButtonZ, kSoundOffTag);

    const float x = pausePanel->getContentSize().width / 2;
    struct Button {
        const char* normal;
        const char* pressed;
        void (PauseLayer::*handler)(eng::Ref*);
    };
    // Listed from the bottom up, just above the sound switch: Menu, Retry, then Resume on top.
    const Button column[] = {
        {"paused_btn_M_1.png", "paused_btn_M_2.png", &PauseLayer::onMainMenu},
        {"paused_btn_rst_1.png", "paused_btn_rst_2.png", &PauseLayer::onRetry},
        {"paused_btn_rs_1.png", "paused_btn_rs_2.png", &PauseLayer::onPlay},
    };
    // Step 0 is the sound switch's place. With buttons 50 high, the three stand at 101, 157 and
    // 213. A button of another height would break the even spacing: one 60 high at step 2 would
    // stand at 177 and not 157.
    int step = 1;
    for (const Button& b : column) {
        eng::MenuItemImage* item = eng::MenuItemImage::create(b.normal, b.pressed, eng::menuHandler(this, b.handler));
        eng::Menu* menu = eng::Menu::create({item});
        // Each button steps by its own height.
        menu->setPosition(x, kColumnBottom + step * (item->getContentSize().height + kButtonGap));
        pausePanel->addChild(menu, kButtonZ);
        ++step;
    }
    return this;
}

// The place is fixed, so a caller that changes the state removes the old button first. The tag
// comes from the caller and does not tell which state is shown.
void PauseLayer::addSoundButton(bool soundOn, int z, int tag) {
    eng::MenuItemImage* item = soundOn ? eng::MenuItemImage::create("paused_btn_SOn_1.png", "paused_btn_SOn_2.png",
                                                                    eng::menuHandler(this, &PauseLayer::onSettings))
                                       : eng::MenuItemImage::create("paused_btn_SOff_1.png", "paused_btn_SOff_2.png",
                                                                    eng::menuHandler(this, &PauseLayer::onSettings));
    eng::Menu* menu = eng::Menu::create({item});
    menu->setPosition(pausePanel->getContentSize().width / 2, kColumnBottom);
    pausePanel->addChild(menu, z, tag);
}

// Brings the paused round back to life. The director resumes first, then the board is tidied, the
// session flags are set and the board's own scheduler and actions restart.
void PauseLayer::resumeRound() {
    Shell* root = Shell::current();
    Session* session = Session::current();
    MySingleton* manager = MySingleton::sharedGameManager();

    root->playButtonSound();
    manager->isGameActive = true;
    manager->isPopupOpen = false;
    eng::Director::get()->resume();

    // A chain half drawn when the round paused is dropped.
    InGameMainLayer* board = InGameMainLayer::sharedScene();
    // sharedScene may give null, in which case only the flags and the overlay are dealt with.
    if (board) {
        for (eng::Sprite* glow : board->glowSprites) board->removeChild(glow, true);
        // The glows have just been taken off the board and may be gone, so the list must not keep
        // pointers to them.
        board->glowSprites.clear();
        for (int c = 0; c < InGameMainLayer::kColumns; ++c) {
            for (int r = 0; r < InGameMainLayer::kVisibleRows; ++r) {
                // The end sweep and the power-ups leave cells empty.
                if (Box* tile = board->grid[c][r]) tile->setScale(1);
            }
        }
    }

    session->isPaused = false;
    session->isGameRunning = true;
    // Comes after the flags, so that the board's first timed calls find a round marked as running.
    if (board) board->resumeSchedulerAndActions();
    // Kept last because the overlay may be destroyed here. onBackKey still runs a line after this,
    // but it touches only the singleton.
    removeFromParent(true);
}

void PauseLayer::onPlay(eng::Ref*) { resumeRound(); }

// Resume's steps, the tile scales included, then the exit confirmation's flag.
void PauseLayer::onBackKey() {
    resumeRound();
    MySingleton::sharedGameManager()->isExitConfirmOpen = false;
}

void PauseLayer::onSettings(eng::Ref*) {
    Shell* root = Shell::current();
    Session* session = Session::current();
    eng::Audio* audio = eng::Audio::get();

    // Heard when switching off, silent when switching on.
    root->playButtonSound();
    if (session->isSoundOn) {
        session->isSoundOn = false;
        // Both tags are tried because the button's tag depends on its past: built with sound on it
        // has 1001, switched off it has 1001 again, and switched back on it has 1000.
        pausePanel->removeChildByTag(kSoundOffTag, true);
        pausePanel->removeChildByTag(kSoundOnTag, true);
        addSoundButton(false, kButtonZ, kSoundOffTag);
        audio->pauseAllEffects();
        audio->pauseBackgroundMusic();
    } else {
        session->isSoundOn = true;
        pausePanel->removeChildByTag(kSoundOnTag, true);
        pausePanel->removeChildByTag(kSoundOffTag, true);
        addSoundButton(true, kButtonZ, kSoundOnTag);
        audio->resumeAllEffects();
        audio->resumeBackgroundMusic();
    }
    // Saves the new setting at once, unlike the main menu's switch.
    session->writeGameData();
}

// Leaves without banking the round.
void PauseLayer::onMainMenu(eng::Ref*) {
    Shell* root = Shell::current();
    Session* session = Session::current();
    MySingleton* manager = MySingleton::sharedGameManager();

    root->playButtonSound();
    clearPowerUpSwitches(session->switches);
    manager->isPopupOpen = false;
    manager->isGameActive = true;
    // The board goes before the overlay. After the next line this layer may be gone too, so the
    // rest relies on locals and singletons.
    if (InGameMainLayer* board = InGameMainLayer::sharedScene()) board->removeFromParent(true);
    removeFromParent(true);
    // Without this the director would still be paused when the main menu comes up.
    eng::Director::get()->resume();
    root->addMenuLayer(nullptr);
}

void PauseLayer::onRetry(eng::Ref*) {
    Shell* root = Shell::current();
    Session* session = Session::current();
    MySingleton* manager = MySingleton::sharedGameManager();

    root->playButtonSound();
    // The round state is put back by hand here, since resumeRound is not used: its tidying would
    // be wasted on a board about to be replaced.
    session->isPaused = false;
    session->isGameRunning = true;
    clearPowerUpSwitches(session->switches);
    manager->isPopupOpen = false;
    manager->isGameActive = true;
    manager->currentScore = 0;
    eng::Director::get()->resume();
    removeAllChildren(true);
    // The panel went with the children, so the pointer must not outlive it.
    pausePanel = nullptr;
    // The root's switch takes the board and this overlay with it.
    if (session->progress.global_Life > 0) {
        // Retry needs at least one life: with global_Life at 1 a new board starts, and with 0 the
        // player lands in the main menu.
        root->addGameLayer(nullptr);
    } else {
        root->addMenuLayer(nullptr);
    }
}
