// The host's four native calls in any order and with any arguments, on a running game with
// a friends leaderboard: the bytes choose each call, its numbers, its texts and its photo
// (bytes and a claimed length). The leaderboard may be opened, logged in, ticked, emptied
// and taken away in between, and frames run. Afterwards, with every leaderboard gone, the
// game holds exactly the nodes and textures it held before.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

// Never destroyed: the engine's own statics go first at exit.
df::headless::Runtime* g_runtime = nullptr;

class Bytes {
public:
    Bytes(const uint8_t* d, size_t n) : d_(d), n_(n) {}
    bool empty() const { return i_ >= n_; }
    uint8_t byte() { return i_ < n_ ? d_[i_++] : 0; }
    int32_t int32() {
        // Small numbers most of the time, the edges now and then.
        switch (byte() % 4) {
            case 0: return int32_t(byte()) - 8;
            case 1: return int32_t(uint32_t(byte()) << 8 | byte());
            case 2: return byte() % 2 ? INT32_MAX : INT32_MIN;
            default: {
                uint32_t v = 0;
                for (int k = 0; k < 4; ++k) v = v << 8 | byte();
                return int32_t(v);
            }
        }
    }
    std::string text() {
        const size_t len = std::min<size_t>(byte() % 48, n_ - std::min(i_, n_));
        std::string s(reinterpret_cast<const char*>(d_ + i_), len);
        i_ += len;
        return s;
    }
    std::vector<uint8_t> blob() {
        const size_t want = size_t(byte()) << 4 | (byte() & 15);
        const size_t len = std::min(want, n_ - std::min(i_, n_));
        std::vector<uint8_t> v(d_ + i_, d_ + i_ + len);
        i_ += len;
        return v;
    }

private:
    const uint8_t* d_;
    size_t n_;
    size_t i_ = 0;
};

FacebookLeaderboard* onScreen() {
    GameScene* root = GameScene::sharedScene();
    for (eng::Node* c : root->getChildren())
        if (auto* b = dynamic_cast<FacebookLeaderboard*>(c)) return b;
    return nullptr;
}

void clearMailbox() { Session::current()->mailbox = FriendMailbox(); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    df::headless::RuntimeOptions o;
    const char* assets = std::getenv("DF_ASSETS");  // optional: without it pictures and fonts are missing
    o.assetsRoot = assets ? assets : "";
    const std::filesystem::path store = std::filesystem::temp_directory_path() / "df-native-fuzzer";
    std::filesystem::create_directories(store);
    o.dataDir = store.string();
    g_runtime = new df::headless::Runtime(o);
    g_runtime->audio().keepEvents = false;
    eng::setLogSink([](const std::string&) {});
    shellSurfaceCreated(480, 800);
    g_runtime->advance(7.0);
    Session::current()->leaderboardFromMenu = false;  // back empties the leaderboard, the menu stays

    // Once through every screen of the leaderboard, so that what stays cached for good (its
    // sprite sheet, a font) is loaded before any input is measured.
    FacebookLeaderboard* board = FacebookLeaderboard::initFacebookLeaderboard();
    GameScene::sharedScene()->addChild(board, 10);
    board->showFacebookLogin();
    board->onFbLogin(nullptr);
    nativeGetcountLayer(1);
    board->tick(1.0f);
    nativeFbFriendInfo(1, "warm", "1");
    g_runtime->frames(2);
    board->onBack(nullptr);
    board->removeFromParent(true);
    g_runtime->frames(2);
    clearMailbox();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_runtime) LLVMFuzzerInitialize(nullptr, nullptr);
    GameScene* root = GameScene::sharedScene();
    const size_t nodes = eng::Node::liveNodes();
    const size_t textures = eng::TextureCache::get()->liveCount();

    Bytes in(data, size);
    for (int step = 0; step < 64 && !in.empty(); ++step) {
        switch (in.byte() % 9) {
            case 0: {
                const int a = in.int32();
                nativeAdd(a, in.int32());
                break;
            }
            case 1: nativeGetcountLayer(in.int32()); break;
            case 2: {
                const int rank = in.int32();
                const std::string name = in.text();
                nativeFbFriendInfo(rank, name, in.text());
                break;
            }
            case 3: {
                const int rank = in.int32();
                const std::string name = in.text(), score = in.text();
                const std::vector<uint8_t> photo = in.blob();
                const int length = in.byte() % 2 ? int(photo.size()) : in.int32();
                const int w = in.int32(), h = in.int32();
                const int flag = in.byte() % 3 == 0 ? -1 : in.int32();
                // An empty Java array arrives as a null pointer.
                nativeFbFriendData(rank, name, score, photo.empty() ? nullptr : photo.data(), photo.size(), length, w,
                                   h, flag);
                break;
            }
            case 4: g_runtime->frames(1 + in.byte() % 4); break;
            case 5:
                if (!onScreen()) {
                    FacebookLeaderboard* board = FacebookLeaderboard::initFacebookLeaderboard();
                    root->addChild(board, 10);
                    board->showFacebookLogin();
                }
                break;
            case 6:
                if (FacebookLeaderboard* b = onScreen()) b->onFbLogin(nullptr);
                break;
            case 7:
                if (FacebookLeaderboard* b = onScreen()) in.byte() % 2 ? b->onBack(nullptr) : b->tick(1.0f);
                break;
            default:
                if (FacebookLeaderboard* b = onScreen()) b->removeFromParent(true);
                break;
        }
    }

    while (FacebookLeaderboard* b = onScreen()) {
        b->onBack(nullptr);
        b->removeFromParent(true);
    }
    g_runtime->frames(2);                          // scheduled rows run or go, the release pool drains
    Session::current()->releaseBareLeaderboard();  // a delivery with no leaderboard made a bare one
    clearMailbox();
    g_runtime->frames(1);
    if (eng::Node::liveNodes() != nodes || eng::TextureCache::get()->liveCount() != textures) std::abort();
    return 0;
}
