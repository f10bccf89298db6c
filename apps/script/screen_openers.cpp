#include "script/screen_openers.h"

#include <algorithm>

#include "eng/ref.h"
#include "screens/about_layer.h"
#include "screens/facebook_leaderboard.h"
#include "screens/setting_layer.h"
#include "shell/game_scene.h"

namespace df::player {

namespace {

// A full screen takes the current screen's place, as the root layer's own switches do.
void replaceScreen(eng::Node* screen) {
    GameScene* root = GameScene::sharedScene();
    eng::RefGuard keep(root);
    root->removeAllChildren(true);
    root->addChild(screen);
}

// An overlay goes over whatever the root layer shows.
void addOverlay(eng::Node* overlay) {
    GameScene* root = GameScene::sharedScene();
    int z = 0;
    for (const eng::Node* c : root->getChildren()) z = std::max(z, c->getZOrder());
    root->addChild(overlay, z);
}

}  // namespace

void openScreen(cmd::Screen screen) {
    switch (screen) {
        case cmd::Screen::SettingLayer: replaceScreen(SettingLayer::initSettingLayer()); break;
        case cmd::Screen::AboutLayer: replaceScreen(AboutLayer::initAboutLayer()); break;
        case cmd::Screen::FacebookLeaderboard: {
            FacebookLeaderboard* board = FacebookLeaderboard::initFacebookLeaderboard();
            addOverlay(board);
            board->showFacebookLogin();
            break;
        }
    }
}

}  // namespace df::player
