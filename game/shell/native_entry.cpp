#include "shell/native_entry.h"

#include <algorithm>

#include "eng/log.h"
#include "screens/facebook_leaderboard.h"
#include "session/session.h"
#include "shell/game_scene.h"

namespace {

// The host may deliver before the root layer exists (its login can finish during start-up).
FriendMailbox* mailbox(const char* entry) {
    if (!GameScene::sharedScene()) {
        eng::logOnce("native-before-root", "%s before the root layer exists: ignored", entry);
        return nullptr;
    }
    return &Session::current()->mailbox;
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
    FriendMailbox* box = mailbox("nativeGetcountLayer");
    if (!box) return;
    box->friendCount = count;
    eng::log("nativeGetcountLayer: %d", count);
    box->friendCountReceived = true;
}

void nativeFbFriendData(int rank, const std::string& name, const std::string& score, const uint8_t* photo,
                        size_t photoBytes, int photoLength, int photoWidth, int photoHeight, int photoFlag) {
    FriendMailbox* box = mailbox("nativeFbFriendData");
    if (!box) return;
    if (photoFlag != -1) {
        // Never more than the array holds, nothing for a negative length; the old buffer goes.
        const size_t wanted = photoLength > 0 ? size_t(photoLength) : 0;
        const size_t n = photo ? std::min(wanted, photoBytes) : 0;
        box->friendPhotoData.assign(photo, photo + n);
    }
    box->friendRank = rank;
    // The length the leaderboard decodes by is what the buffer really holds.
    box->friendPhotoLength =
        std::clamp(photoLength, 0, static_cast<int>(std::min<size_t>(box->friendPhotoData.size(), INT32_MAX)));
    box->friendPhotoHeight = photoHeight;
    box->friendPhotoWidth = photoWidth;
    box->friendPhotoFlag = photoFlag;
    box->friendName = name;
    box->friendScore = score;
    scheduleAddNextFriend();
}

void nativeFbFriendInfo(int rank, const std::string& name, const std::string& score) {
    FriendMailbox* box = mailbox("nativeFbFriendInfo");
    if (!box) return;
    box->friendRank = rank;
    box->friendName = name;
    box->friendScore = score;
    box->friendPhotoFlag = -1;
    scheduleAddNextFriend();
}
