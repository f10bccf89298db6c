/*
 * Calls the native entry points directly and checks what they leave in the session's mailbox, the
 * log and the leaderboard's schedule. The mailbox holds one friend at a time: a delivery writes it
 * and schedules addNextFriend, which adds a row in a following frame if the board is on screen.
 * Several deliveries before that frame therefore share one row. The root layer has to exist first,
 * so all tests but the one for early calls and the one for the sum begin with boot().
 */
#include <climits>
#include <string>
#include <vector>

#include "eng/log.h"
#include "game_fixture.h"
#include "screens/facebook_leaderboard.h"
#include "session/session.h"
#include "shell/native_entry.h"

namespace {

using Bytes = std::vector<uint8_t>;

class NativeEntryTest : public GameTest {
protected:
    // The log is captured from here on, before boot(), so lines written by calls that come too
    // early are recorded as well.
    void SetUp() override {
        GameTest::SetUp();
        captureLog();
    }

    // A leaderboard on screen, where the scheduled addNextFriend can run.
    FacebookLeaderboard* showLeaderboard() {
        auto* board = new FacebookLeaderboard();
        // Deliveries schedule addNextFriend on the board held here, so it must be set before the
        // first of them.
        Session::current()->leaderboard = board;
        root()->addChild(board);
        // Gives up the creator's reference only after the root has taken the board. The returned
        // pointer is borrowed and must not be released by the caller.
        board->release();
        return board;
    }

    // The array's true size and the claimed length are passed separately, so a case can make them
    // disagree.
    void deliverPhoto(int rank, const Bytes& photo, int photoLength, int flag = 1) {
        nativeFbFriendData(rank, "Ann", "1200", photo.data(), photo.size(), photoLength, 48, 32, flag);
    }

    size_t logLinesWith(const std::string& text) const {
        size_t n = 0;
        for (const std::string& line : log) n += line.find(text) != std::string::npos;
        return n;
    }
};

// Eleven bytes, the upper limit for what the length cases below may copy.
const Bytes kPhoto = {0xFF, 0xD8, 0xFF, 0xE0, 0x10, 0x20, 0x30, 0x40, 0x50, 0xFF, 0xD9};

TEST_F(NativeEntryTest, nativeFbFriendDataCopiesAtMostTheArray) {
    struct Case {
        const char* what;
        int photoLength;
        size_t expectedBytes;
    };
    // The claimed length is held between 0 and the array's size: 4 stays 4, 1011 becomes 11, and
    // -7 becomes 0.
    const Case cases[] = {
        {"the whole array", int(kPhoto.size()), kPhoto.size()},
        {"the first bytes", 4, 4},
        {"a length past the array", int(kPhoto.size()) + 1000, kPhoto.size()},
        {"INT_MAX", INT_MAX, kPhoto.size()},
        {"zero", 0, 0},
        {"a negative length", -7, 0},
        {"INT_MIN", INT_MIN, 0},
    };
    boot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        deliverPhoto(3, kPhoto, c.photoLength);
        EXPECT_EQ(session()->mailbox.friendPhotoData, Bytes(kPhoto.begin(), kPhoto.begin() + long(c.expectedBytes)));
        // The stored length is the number of bytes copied, not the number the caller claimed.
        EXPECT_EQ(session()->mailbox.friendPhotoLength, int(c.expectedBytes));
        EXPECT_EQ(session()->mailbox.friendRank, 3);
        EXPECT_EQ(session()->mailbox.friendPhotoWidth, 48);
        EXPECT_EQ(session()->mailbox.friendPhotoHeight, 32);
        EXPECT_EQ(session()->mailbox.friendPhotoFlag, 1);
        EXPECT_EQ(session()->mailbox.friendName, "Ann");
        EXPECT_EQ(session()->mailbox.friendScore, "1200");
    }
}

TEST_F(NativeEntryTest, nativeFbFriendDataWithNoArrayStoresAnEmptyPhoto) {
    boot();
    // Fills the buffer first, so finding it empty afterwards shows that the second delivery
    // replaced it. That call claims 500 bytes with no array behind them.
    deliverPhoto(1, kPhoto, int(kPhoto.size()));
    nativeFbFriendData(2, "Bo", "10", nullptr, 0, 500, 8, 8, 0);
    EXPECT_TRUE(session()->mailbox.friendPhotoData.empty());
    EXPECT_EQ(session()->mailbox.friendPhotoLength, 0);
    EXPECT_EQ(session()->mailbox.friendPhotoFlag, 0);
}

TEST_F(NativeEntryTest, nativeFbFriendDataWithFlagMinusOneLeavesTheBytesAlone) {
    boot();
    deliverPhoto(1, kPhoto, int(kPhoto.size()));
    // An address that must never be read: flag -1 means there is no photo.
    const auto* untouchable = reinterpret_cast<const uint8_t*>(uintptr_t(16));
    nativeFbFriendData(2, "Bo", "900", untouchable, 4096, 4096, 5, 6, -1);
    EXPECT_EQ(session()->mailbox.friendPhotoFlag, -1);
    EXPECT_EQ(session()->mailbox.friendPhotoData, kPhoto);  // the earlier buffer is kept, unread
    // The claimed 4096 must not be stored over the shorter kept buffer. The cast also turns a
    // negative length into a huge one, which fails here too.
    EXPECT_LE(size_t(session()->mailbox.friendPhotoLength), session()->mailbox.friendPhotoData.size());
    EXPECT_EQ(session()->mailbox.friendRank, 2);
    EXPECT_EQ(session()->mailbox.friendPhotoWidth, 5);
    EXPECT_EQ(session()->mailbox.friendPhotoHeight, 6);
    EXPECT_EQ(session()->mailbox.friendName, "Bo");
}

TEST_F(NativeEntryTest, nativeFbFriendInfoAfterAPhotoGivesARowWithout) {
    boot();
    deliverPhoto(1, kPhoto, int(kPhoto.size()));
    // Carries no photo, so it writes the rank and the texts and marks the photo absent with flag
    // -1 instead of clearing the old bytes.
    nativeFbFriendInfo(4, "Cy", "77");
    EXPECT_EQ(session()->mailbox.friendRank, 4);
    EXPECT_EQ(session()->mailbox.friendName, "Cy");
    EXPECT_EQ(session()->mailbox.friendScore, "77");
    EXPECT_EQ(session()->mailbox.friendPhotoFlag, -1);
    EXPECT_EQ(session()->mailbox.friendPhotoWidth, 48);  // the other photo fields keep their values
    EXPECT_EQ(session()->mailbox.friendPhotoLength, int(kPhoto.size()));
}

TEST_F(NativeEntryTest, nativeDeliveriesStoreEmptyTexts) {
    boot();
    nativeFbFriendData(1, "", "", kPhoto.data(), kPhoto.size(), 2, 1, 1, 0);
    EXPECT_EQ(session()->mailbox.friendName, "");
    EXPECT_EQ(session()->mailbox.friendScore, "");
    // Puts real texts in first, so the empty ones after it have something to overwrite.
    nativeFbFriendInfo(2, "Di", "5");
    nativeFbFriendInfo(2, "", "");
    EXPECT_EQ(session()->mailbox.friendName, "");
    EXPECT_EQ(session()->mailbox.friendScore, "");
}

TEST_F(NativeEntryTest, nativeDeliveriesInOneFrameAddOneFriendTheLater) {
    boot();
    FacebookLeaderboard* board = showLeaderboard();
    deliverPhoto(1, kPhoto, int(kPhoto.size()));
    // Arrives before any frame has run, so it overwrites the first delivery and Ann is never given
    // a row.
    nativeFbFriendInfo(2, "Bo", "900");
    EXPECT_TRUE(board->isScheduled("addNextFriend"));
    frames(1);
    EXPECT_EQ(board->rowsAdded, 1);
    EXPECT_EQ(session()->mailbox.friendRank, 2);
    EXPECT_EQ(session()->mailbox.friendPhotoFlag, -1);
    EXPECT_FALSE(board->isScheduled("addNextFriend"));
    // Further frames add nothing, because the scheduled call ran once and was removed.
    frames(5);
    EXPECT_EQ(board->rowsAdded, 1);

    // A delivery after the row was added schedules the call again.
    deliverPhoto(3, kPhoto, int(kPhoto.size()));
    frames(1);
    EXPECT_EQ(board->rowsAdded, 2);
}

TEST_F(NativeEntryTest, nativeDeliveryWithoutALeaderboardWaitsOnABareOne) {
    boot();
    // Makes sure that the instance found after the delivery was created by it.
    ASSERT_EQ(FacebookLeaderboard::heldInstance(), nullptr);
    nativeFbFriendInfo(1, "Ann", "10");
    FacebookLeaderboard* board = FacebookLeaderboard::heldInstance();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->getParent(), nullptr);
    // The board has no parent, so its scheduled call does not run; it stays pending instead of
    // being lost.
    frames(10);
    EXPECT_EQ(board->rowsAdded, 0);
    EXPECT_TRUE(board->isScheduled("addNextFriend"));
}

TEST_F(NativeEntryTest, nativeGetcountLayerMarksTheCountReceived) {
    boot();
    EXPECT_FALSE(session()->mailbox.friendCountReceived);
    // Zero and negative counts are stored as they come and still count as received.
    for (int count : {3, 0, -2}) {
        SCOPED_TRACE(count);
        // Cleared in each pass, otherwise the first call's mark would satisfy the later checks.
        session()->mailbox.friendCountReceived = false;
        log.clear();
        nativeGetcountLayer(count);
        EXPECT_EQ(session()->mailbox.friendCount, count);
        EXPECT_TRUE(session()->mailbox.friendCountReceived);
        EXPECT_EQ(logLinesWith("nativeGetcountLayer: " + std::to_string(count)), 1u);
    }
}

TEST_F(NativeEntryTest, nativeAddLogsTheSum) {
    struct Case {
        int a, b;
        const char* logged;
    };
    // The last two sums lie just outside the range of a 32-bit int, so the addition has to be done
    // in a wider type.
    const Case cases[] = {
        {2, 3, "nativeAdd: 5"},
        {-4, 1, "nativeAdd: -3"},
        {INT_MAX, 1, "nativeAdd: 2147483648"},
        {INT_MIN, -1, "nativeAdd: -2147483649"},
    };
    for (const Case& c : cases) {
        log.clear();
        nativeAdd(c.a, c.b);
        // Compares the whole log, so an extra line fails as well as a wrong one.
        EXPECT_EQ(log, std::vector<std::string>{c.logged});
    }
}

TEST_F(NativeEntryTest, nativeCallsBeforeTheRootAreIgnored) {
    ASSERT_EQ(root(), nullptr);
    nativeGetcountLayer(4);
    nativeFbFriendData(1, "Ann", "10", kPhoto.data(), kPhoto.size(), int(kPhoto.size()), 1, 1, 0);
    nativeFbFriendInfo(2, "Bo", "20");
    // The three early calls together leave a single line with this text.
    EXPECT_EQ(logLinesWith("before the root layer exists"), 1u);
    EXPECT_EQ(FacebookLeaderboard::heldInstance(), nullptr);  // nothing was scheduled

    // Boots afterwards to show that nothing from the early calls was kept for later: the mailbox
    // still has its starting values.
    boot();
    EXPECT_FALSE(session()->mailbox.friendCountReceived);
    EXPECT_EQ(session()->mailbox.friendRank, 0);
    EXPECT_TRUE(session()->mailbox.friendPhotoData.empty());
}

}  // namespace
