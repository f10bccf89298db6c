#include "bridge/native_entry.h"

#include <algorithm>

#include "bridge/facebook_leaderboard.h"
#include "eng/log.h"
#include "shell/game_scene.h"

namespace {

// The host may deliver before the root layer exists (its login can finish during start-up).
GameScene* mailbox(const char* entry) {
    GameScene* root = GameScene::sharedScene();
    if (!root) eng::logOnce("native-before-root", "%s before the root layer exists: ignored", entry);
    return root;
}

// A second delivery before the next frame keeps the one schedule: the later friend is added, once.
void scheduleAddNextFriend() {
    FacebookLeaderboard* board = FacebookLeaderboard::sharedInstance();
    board->schedule(
        "addNextFriend", [board](float dt) { board->addNextFriend(dt); }, 0.001);
}

}  // namespace

void nativeAdd(int a, int b) {
    // Widened: the sum of two ints may not fit in one.
    eng::log("nativeAdd: %lld", static_cast<long long>(a) + b);
}

void nativeGetcountLayer(int count) {
    GameScene* root = mailbox("nativeGetcountLayer");
    if (!root) return;
    root->friendCount = count;
    eng::log("nativeGetcountLayer: %d", count);
    root->friendCountReceived = true;
}

void nativeFbFriendData(int rank, const std::string& name, const std::string& score, const uint8_t* photo,
                        size_t photoBytes, int photoLength, int photoWidth, int photoHeight, int photoFlag) {
    GameScene* root = mailbox("nativeFbFriendData");
    if (!root) return;
    if (photoFlag != -1) {
        // Never more than the array holds, nothing for a negative length; the old buffer goes.
        const size_t wanted = photoLength > 0 ? size_t(photoLength) : 0;
        const size_t n = photo ? std::min(wanted, photoBytes) : 0;
        root->friendPhotoData.assign(photo, photo + n);
    }
    root->friendRank = rank;
    // The length the leaderboard decodes by is what the buffer really holds.
    root->friendPhotoLength =
        std::clamp(photoLength, 0, static_cast<int>(std::min<size_t>(root->friendPhotoData.size(), INT32_MAX)));
    root->friendPhotoHeight = photoHeight;
    root->friendPhotoWidth = photoWidth;
    root->friendPhotoFlag = photoFlag;
    root->friendName = name;
    root->friendScore = score;
    scheduleAddNextFriend();
}

void nativeFbFriendInfo(int rank, const std::string& name, const std::string& score) {
    GameScene* root = mailbox("nativeFbFriendInfo");
    if (!root) return;
    root->friendRank = rank;
    root->friendName = name;
    root->friendScore = score;
    root->friendPhotoFlag = -1;
    scheduleAddNextFriend();
}
