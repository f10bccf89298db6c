// Arbitrary bytes as a friend's photo, delivered the way the host's nativeFbFriendData
// does to a leaderboard on screen, which decodes them on its next frame. Each input gets
// a fresh leaderboard; after it has been closed and removed the scene must hold exactly
// the nodes and textures it held before.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "df_headless/runtime.h"
#include "eng/log.h"
#include "eng/node.h"
#include "eng/texture.h"
#include "eng/user_default.h"
#include "screens/facebook_leaderboard.h"
#include "session/session.h"
#include "shell/entry.h"
#include "shell/game_scene.h"
#include "shell/native_entry.h"

namespace {

// Never destroyed: at exit the engine's own statics may already be gone.
df::headless::Runtime* g_runtime = nullptr;

void bootToMenu() {
    df::headless::RuntimeOptions o;
    const char* assets = std::getenv("DF_ASSETS");  // optional: without it pictures and fonts are missing
    o.assetsRoot = assets ? assets : "";
    const std::filesystem::path store = std::filesystem::temp_directory_path() / "df-photo-fuzzer";
    std::filesystem::create_directories(store);
    o.dataDir = store.string();
    g_runtime = new df::headless::Runtime(o);
    g_runtime->audio().keepEvents = false;  // a click per input would pile up
    eng::setLogSink([](const std::string&) {});
    shellSurfaceCreated(480, 800);
    g_runtime->advance(7.0);
    // As over the result screen: back only empties the leaderboard, the menu stays.
    Session::current()->leaderboardFromMenu = false;
}

// One delivery through a fresh leaderboard; with `check`, anything left behind aborts.
void deliver(const uint8_t* data, size_t size, bool check) {
    GameScene* root = GameScene::sharedScene();
    const size_t nodes = eng::Node::liveNodes();
    const size_t textures = eng::TextureCache::get()->liveCount();

    FacebookLeaderboard* board = FacebookLeaderboard::initFacebookLeaderboard();
    root->addChild(board, 10);
    board->showFacebookLogin();
    board->onFbLogin(nullptr);
    nativeGetcountLayer(2);
    board->tick(1.0f);

    const int length = size > 0x7fffffff ? 0x7fffffff : int(size);
    nativeFbFriendData(1, "Ann", "1200", data, size, length, 64, 64, 0);
    g_runtime->frames(1);  // addNextFriend: decode, texture, sprite
    if (board->rowsAdded != 1 || !Session::current()->mailbox.friendPhotoData.empty()) std::abort();

    board->onBack(nullptr);
    board->removeFromParent(true);
    g_runtime->frames(1);  // the release pool drains
    if (!check) return;
    if (eng::Node::liveNodes() != nodes || eng::TextureCache::get()->liveCount() != textures) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bootToMenu();
    // The first leaderboard loads pictures and fonts that the caches keep; count from after it.
    deliver(nullptr, 0, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    deliver(data, size, true);
    return 0;
}
