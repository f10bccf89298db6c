#include "headless/game_hooks.h"

#include <algorithm>

#include "eng/ref.h"
#include "shell/game_scene.h"

#if __has_include("screens/setting_layer.h")
#include "screens/setting_layer.h"
#define DF_HAVE_SETTING_LAYER 1
#endif
#if __has_include("screens/about_layer.h")
#include "screens/about_layer.h"
#define DF_HAVE_ABOUT_LAYER 1
#endif
#if __has_include("bridge/facebook_leaderboard.h")
#include "bridge/facebook_leaderboard.h"
#define DF_HAVE_FACEBOOK_LEADERBOARD 1
#endif

namespace df::player {

namespace {

// A full screen takes the current screen's place, as the root layer's own switches do.
[[maybe_unused]] void replaceScreen(eng::Node* screen) {
    GameScene* root = GameScene::sharedScene();
    eng::RefGuard keep(root);
    root->removeAllChildren(true);
    root->addChild(screen);
}

// An overlay goes over whatever the root layer shows.
[[maybe_unused]] void addOverlay(eng::Node* overlay) {
    GameScene* root = GameScene::sharedScene();
    int z = 0;
    for (const eng::Node* c : root->getChildren()) z = std::max(z, c->getZOrder());
    root->addChild(overlay, z);
}

// Templates, so that a class without its builder leaves the hook off instead of failing the build.
template <class L>
void hookSettingLayer(GameHooks& h) {
    if constexpr (requires { L::initSettingLayer(); })
        h.openSettingLayer = [] { replaceScreen(L::initSettingLayer()); };
}
template <class L>
void hookAboutLayer(GameHooks& h) {
    if constexpr (requires { L::initAboutLayer(); })
        h.openAboutLayer = [] { replaceScreen(L::initAboutLayer()); };
}
template <class L>
void hookLeaderboard(GameHooks& h) {
    if constexpr (requires(L* l) {
                      L::initFacebookLeaderboard();
                      l->showFacebookLogin();
                  })
        h.openFacebookLeaderboard = [] {
            L* board = L::initFacebookLeaderboard();
            addOverlay(board);
            board->showFacebookLogin();
        };
}

GameHooks makeHooks() {
    GameHooks h;
#if DF_HAVE_SETTING_LAYER
    hookSettingLayer<SettingLayer>(h);
#endif
#if DF_HAVE_ABOUT_LAYER
    hookAboutLayer<AboutLayer>(h);
#endif
#if DF_HAVE_FACEBOOK_LEADERBOARD
    hookLeaderboard<FacebookLeaderboard>(h);
#endif
    return h;
}

}  // namespace

const GameHooks& gameHooks() {
    static const GameHooks hooks = makeHooks();
    return hooks;
}

}  // namespace df::player
