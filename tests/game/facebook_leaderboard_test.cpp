/*
 * Plays the host's part against the leaderboard layer: it taps the login button, announces a
 * friend count and delivers friends through the native entry calls, running frames between them.
 * Those calls leave their data in the session's mailbox; a one-second poll turns the count into
 * the scrolling list, and a later frame turns a delivered friend into a row. The spinner and the
 * held back key last until the announced number of friends has arrived. The tests follow that
 * order, then upset it with early, doubled, damaged or late deliveries, and check what leaving the
 * layer frees.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "eng/label.h"
#include "eng/log.h"
#include "eng/menu.h"
#include "eng/render_list.h"
#include "eng/scroll_view.h"
#include "eng/sprite.h"
#include "eng/texture.h"
#include "game_fixture.h"
#include "jpeg_writer.h"
#include "screens/facebook_leaderboard.h"
#include "screens/game_over_layer.h"
#include "shell/native_entry.h"
#include "ui/k4_animation.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An RGB JPEG of stripes along x, as a host would send a friend's photo.
Bytes encodeJpeg(int width, int height) {
    // Three bytes to a pixel, so i counts pixels and i % width gives the column. The green value x
    // * 5 would wrap past column 51 (52 * 5 = 260 becomes 4); the widest photo used here is 24,
    // which ends at 115.
    Bytes samples(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < samples.size() / 3; ++i) {
        const size_t x = i % size_t(width);
        samples[i * 3] = 200;
        samples[i * 3 + 1] = uint8_t(x * 5);
        samples[i * 3 + 2] = 40;
    }
    return df::testing::encodeJpeg({width, height, df::testing::JpegKind::Rgb, false, 90}, samples);
}

// Drives the layer through its states, from login to list to rows, and reads back the nodes it
// made. The helpers build on each other: openWithCount starts with openAndLogIn, and rowAt needs
// the list that openWithCount leaves behind.
class FacebookLeaderboardTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        captureLog();
    }

    // Over whatever the root layer shows, with its login button; then the login pressed.
    FacebookLeaderboard* openAndLogIn() {
        int z = 0;
        // The highest z among the root's children, or 0 if none is above that. With the result
        // screen at z 10 the board goes in at 11, so it lies on top.
        for (const eng::Node* c : root()->getChildren()) z = std::max(z, c->getZOrder());
        FacebookLeaderboard* board = FacebookLeaderboard::initFacebookLeaderboard();
        root()->addChild(board, z + 1);
        board->showFacebookLogin();
        frames(1);
        // The centre of the login menu, as the login test checks; moving the button means changing
        // both places.
        runtime->tap({240, 370});
        frames(1);
        return board;
    }
    // Logged in, the count delivered and seen by the next poll.
    FacebookLeaderboard* openWithCount(int count) {
        FacebookLeaderboard* board = openAndLogIn();
        nativeGetcountLayer(count);
        // The count alone builds nothing: the layer looks for it once a second, so a full second
        // has to pass before listLayer exists.
        advance(1.0);
        return board;
    }

    // The list's children centred at height y, by x.
    std::vector<eng::Node*> rowAt(FacebookLeaderboard* board, float y) {
        // Compares heights exactly, which works because rows sit at whole numbers such as 200, 120
        // and 40. A height with no row gives an empty vector. The stripe and the name share x 240
        // and the sort sets no order between them, so callers tell the two apart by z.
        std::vector<eng::Node*> row;
        for (eng::Node* c : board->listLayer->getChildren()) {
            if (c->getPositionY() == y) row.push_back(c);
        }
        std::sort(row.begin(), row.end(),
                  [](eng::Node* a, eng::Node* b) { return a->getPositionX() < b->getPositionX(); });
        return row;
    }

    size_t logLinesWith(const std::string& text) const {
        size_t n = 0;
        // Adds one for a line that contains the text, however often the text occurs in it.
        for (const std::string& line : log) n += line.find(text) != std::string::npos;
        return n;
    }
};

TEST_F(FacebookLeaderboardTest, BuildsBackgroundBackButtonAndHoldsTheBackKey) {
    bootToMenu();
    FacebookLeaderboard* board = FacebookLeaderboard::initFacebookLeaderboard();
    root()->addChild(board, 5);
    EXPECT_EQ(FacebookLeaderboard::heldInstance(), board);
    EXPECT_EQ(FacebookLeaderboard::sharedInstance(), board);
    ASSERT_NE(board->background, nullptr);
    EXPECT_EQ(board->background->imageName(), "leaderboard.png");
    EXPECT_EQ(board->background->getZOrder(), -1);
    EXPECT_EQ(board->background->getPosition(), eng::Vec2(240, 400));

    eng::Node* batch = board->getChildByTag(FacebookLeaderboard::kLoadingBatchTag);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getZOrder(), 100);
    EXPECT_EQ(static_cast<eng::SpriteBatchNode*>(batch)->capacity(), 100u);

    eng::Node* back = board->getChildByTag(FacebookLeaderboard::kBackMenuTag);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getPosition(), eng::Vec2(78, 69.45f));
    EXPECT_EQ(back->getZOrder(), 0);

    // The layer is the key's target but has the key switched off. A press is therefore swallowed
    // here and does not reach the menu below, which would open its exit panel.
    EXPECT_FALSE(board->isBackKeyEnabled());
    EXPECT_EQ(director()->backKeyDispatcher().currentTarget(), board);
    EXPECT_TRUE(runtime->backKey());  // taken, and nothing happens
    frames(1);
    EXPECT_EQ(screens(), "MenuLayer FacebookLeaderboard");
    EXPECT_FALSE(manager()->isExitConfirmOpen);
}

TEST_F(FacebookLeaderboardTest, LoginShowsTheSpinnerAndPollsOnceASecond) {
    bootToMenu();
    session()->mailbox.friendCountReceived = true;  // a count from an earlier login is forgotten
    FacebookLeaderboard* board = openAndLogIn();
    EXPECT_EQ(screens(), "MenuLayer FacebookLeaderboard");

    auto* login = static_cast<eng::Menu*>(board->getChildByTag(FacebookLeaderboard::kLoginMenuTag));
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->getPosition(), eng::Vec2(240, 370));
    EXPECT_EQ(login->getZOrder(), 1);
    auto* button = static_cast<eng::MenuItem*>(login->getChildren().front());
    // After the tap the button stays in the tree, invisible and disabled, so a second login cannot
    // be started from it.
    EXPECT_EQ(button->getOpacity(), 0);
    EXPECT_FALSE(button->isEnabled());

    ASSERT_NE(board->loadingAnimation, nullptr);
    EXPECT_EQ(board->loadingAnimation->getParent(), board);
    EXPECT_EQ(board->loadingAnimation->getZOrder(), 101);
    EXPECT_EQ(board->loadingAnimation->getTag(), FacebookLeaderboard::kSpinnerTag);
    EXPECT_EQ(board->loadingAnimation->getPosition(), eng::Vec2(240, 410));
    EXPECT_EQ(board->loadingAnimation->sprite->imageName(), "Loading_0001.png");
    EXPECT_TRUE(board->isScheduled("tick"));
    EXPECT_FALSE(session()->mailbox.friendCountReceived);

    // Three polls go by without a count and leave the list unbuilt; the first poll after the count
    // arrives builds it and stops the schedule.
    advance(3.0);
    EXPECT_EQ(board->listLayer, nullptr);  // still waiting for the count
    nativeGetcountLayer(4);
    advance(1.0);
    ASSERT_NE(board->listLayer, nullptr);
    EXPECT_FALSE(board->isScheduled("tick"));
    EXPECT_NE(board->loadingAnimation->getParent(), nullptr);  // turns until the last friend

    auto* invite = board->getChildByTag(FacebookLeaderboard::kInviteMenuTag);
    ASSERT_NE(invite, nullptr);
    EXPECT_EQ(invite->getPosition(), eng::Vec2(340, 60));
    EXPECT_EQ(invite->getZOrder(), 1);
}

TEST_F(FacebookLeaderboardTest, ListGeometryAndFirstView) {
    struct Case {
        int count;
        float height;
        float offsetY;
        std::vector<int> inView, outOfView;
    };
    // The height is 80 for each friend, and the offset is 480 minus the height, which puts the top
    // of the list at the top of the view: 480 - 240 = 240 for three friends, 480 - 800 = -320 for
    // ten.
    const Case cases[] = {
        {3, 240, 240, {1, 2, 3}, {}},
        {10, 800, -320, {1, 2, 3, 4, 5, 6}, {7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        bootToMenu();
        FacebookLeaderboard* board = openWithCount(c.count);
        ASSERT_NE(board->listLayer, nullptr);
        ASSERT_NE(board->scrollView, nullptr);
        eng::ScrollView* view = board->scrollView;
        EXPECT_EQ(view->getParent(), board);
        EXPECT_EQ(view->getZOrder(), 2);
        EXPECT_EQ(view->getContainer(), board->listLayer);
        EXPECT_EQ(view->getPosition(), eng::Vec2(0, 120));
        EXPECT_EQ(view->getViewSize(), eng::Size(520, 480));
        EXPECT_EQ(view->getDirection(), eng::ScrollView::Direction::Vertical);
        EXPECT_TRUE(view->isBounceable());
        EXPECT_EQ(board->listLayer->getContentSize(), eng::Size(520, c.height));
        EXPECT_EQ(view->getContentOffset(), eng::Vec2(0, c.offsetY));

        // A frame after each call lets the layer take that friend before the next one arrives.
        for (int rank = 1; rank <= c.count; ++rank) {
            nativeFbFriendInfo(rank, "F" + std::to_string(rank), "9");
            frames(1);
        }
        frames(1);

        const eng::RenderList& list = director()->renderList();
        size_t clipped = 0;
        for (int rank = 1; rank <= c.count; ++rank) {
            SCOPED_TRACE(rank);
            // Rank 1 is centred 40 below the top of the list and each later rank 80 lower. In the
            // list of ten, rank 6 is at 800 - 40 - 400 = 360.
            const float y = c.height - 40 - float(rank - 1) * 80;
            const std::vector<eng::Node*> row = rowAt(board, y);
            ASSERT_EQ(row.size(), 4u);
            // Rank, then stripe and name at the same x, then score.
            EXPECT_EQ(row[0]->getPositionX(), 60);
            EXPECT_EQ(row[0]->text(), std::to_string(rank));
            EXPECT_EQ(row[0]->getZOrder(), 1445);
            EXPECT_EQ(row[3]->getPositionX(), 380);
            EXPECT_EQ(row[3]->text(), "9");
            EXPECT_EQ(row[3]->getZOrder(), 1000);
            const bool in = std::find(c.inView.begin(), c.inView.end(), rank) != c.inView.end();
            const float worldY = board->listLayer->convertToWorldSpace({0, y}).y;
            // The view spans world heights 120 to 600. With ten friends rank 6 lands at 120 - 320
            // + 360 = 160, inside, and rank 7 at 80, outside.
            EXPECT_EQ(in, worldY > 120 && worldY < 600) << worldY;
            // Every quad of the list lies under the viewport's clip.
            for (const eng::RenderQuad& q : list.quads()) {
                if (q.node != row[3]) continue;
                // The clip value is used as an index on the next line, so a negative one has to
                // stop the test first.
                ASSERT_GE(q.clip, 0);
                EXPECT_EQ(list.clips()[size_t(q.clip)], eng::Rect(0, 120, 520, 480));
                ++clipped;
            }
        }
        // Without this the clip checks would pass even if no score had been drawn at all.
        EXPECT_GT(clipped, 0u);
        if (c.count == 3) {
            // A list of three is 240 high, so its rows are at 200, 120 and 40; other tests use
            // these heights directly.
            EXPECT_EQ(rowAt(board, 200)[0]->text(), "1");
            EXPECT_EQ(rowAt(board, 40)[0]->text(), "3");
        }
    }
}

TEST_F(FacebookLeaderboardTest, RowsWithAndWithoutAPhoto) {
    bootToMenu();
    FacebookLeaderboard* board = openWithCount(3);
    const Bytes photo = encodeJpeg(24, 16);

    // The array's size and the photo's length are passed separately, and both are right here. The
    // 99s disagree with the real 24 by 16 on purpose, to show that the decoded picture's own size
    // wins.
    nativeFbFriendData(1, "Ann", "1200", photo.data(), photo.size(), int(photo.size()), 99, 99, 0);
    frames(1);
    std::vector<eng::Node*> row = rowAt(board, 200);
    ASSERT_EQ(row.size(), 5u);
    // Rank, photo, then stripe and name together at 240, and score.
    const float xs[] = {60, 105, 240, 240, 380};
    for (size_t i = 0; i < row.size(); ++i) EXPECT_EQ(row[i]->getPositionX(), xs[i]) << i;
    EXPECT_EQ(row[0]->getZOrder(), 1445);
    EXPECT_EQ(row[4]->text(), "1200");
    auto* picture = static_cast<eng::Sprite*>(row[1]);
    EXPECT_EQ(picture->getZOrder(), 1000);
    ASSERT_NE(picture->getTexture(), nullptr);
    EXPECT_EQ(picture->getTexture()->pixelsWide(), 24);  // its own size, not the host's 99
    EXPECT_EQ(picture->getContentSize(), eng::Size(24, 16));
    EXPECT_EQ(picture->getScaleX(), 1);
    EXPECT_EQ(board->photos, std::vector<eng::Sprite*>{picture});
    // The stripe under the name: one sprite at z 14 scaled 0.9 high, one label at z 1000.
    eng::Node* stripe = row[2]->getZOrder() == 14 ? row[2] : row[3];
    eng::Node* name = stripe == row[2] ? row[3] : row[2];
    EXPECT_EQ(stripe->getZOrder(), 14);
    EXPECT_EQ(stripe->imageName(), "leaderboard_stripe.png");
    EXPECT_FLOAT_EQ(stripe->getScaleY(), 0.9f);
    EXPECT_EQ(name->text(), "Ann");
    EXPECT_EQ(name->getZOrder(), 1000);
    EXPECT_EQ(static_cast<eng::Label*>(name)->fontName(), "tahomabd.ttf");
    EXPECT_EQ(static_cast<eng::Label*>(name)->fontSize(), 20);
    EXPECT_EQ(name->getColor(), eng::Color3B(255, 242, 107));
    // The mailbox's bytes are freed once decoded.
    EXPECT_TRUE(session()->mailbox.friendPhotoData.empty());
    EXPECT_EQ(session()->mailbox.friendPhotoLength, 0);

    nativeFbFriendInfo(2, "Bo", "800");
    frames(1);
    row = rowAt(board, 120);
    ASSERT_EQ(row.size(), 4u);
    for (eng::Node* n : row) EXPECT_NE(n->getPositionX(), 105);
    EXPECT_EQ(board->photos.size(), 1u);
}

// A long name stays between the photo's frame on the stripe (x 82 to 128) and the score: it
// is narrowed a little and then shortened with an ellipsis; a short one is left as it is.
TEST_F(FacebookLeaderboardTest, ALongNameStaysClearOfThePhotoAndTheScore) {
    bootToMenu();
    FacebookLeaderboard* board = openWithCount(4);
    const struct {
        const char* name;
        const char* score;
        bool whole;
    } cases[] = {
        {"Ann", "1200", true},
        {"Maximilian Fitzgerald-Worthington", "1234567", false},
        {"Ана-Мария Константинопольская", "98765", false},
        {"Christopher Lee", "3000", true},
    };
    int rank = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nativeFbFriendInfo(++rank, c.name, c.score);
        frames(1);
        // Four friends make a list 320 high, so the rows are at 280, 200, 120 and 40.
        const std::vector<eng::Node*> row = rowAt(board, 320 - 40 - float(rank - 1) * 80);
        ASSERT_EQ(row.size(), 4u);
        eng::Node* name = row[1]->getZOrder() == 1000 ? row[1] : row[2];
        eng::Node* score = row[3];
        const eng::Rect n = name->getBoundingBox(), sc = score->getBoundingBox();
        EXPECT_GE(n.minX(), 128 + 4);
        EXPECT_LE(n.maxX(), sc.minX() - 6);
        EXPECT_EQ(name->getPositionX(), 240);
        // The name may be narrowed to three quarters of its size at most; what still does not fit
        // is cut instead.
        EXPECT_GE(name->getScale(), 0.75f);
        if (c.whole) {
            EXPECT_EQ(name->text(), c.name);
            EXPECT_EQ(name->getScale(), 1);
        } else {
            // What is shown is the name's start and an ellipsis, cut between whole characters.
            const std::string shown = name->text(), ellipsis = "\u2026";
            // Rules out a label that is nothing but an ellipsis, and keeps the size subtractions
            // below from going under zero.
            ASSERT_GT(shown.size(), ellipsis.size());
            EXPECT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis);
            const std::string kept = shown.substr(0, shown.size() - ellipsis.size());
            // Searching backwards from position 0 can match only at the very start, so this asks
            // whether the name begins with the kept text.
            EXPECT_EQ(std::string(c.name).rfind(kept, 0), 0u);
            // Counted in bytes: a Cyrillic letter takes two in UTF-8, so the third name must keep
            // more than four characters' worth.
            EXPECT_GT(kept.size(), 8u);
        }
    }
}

TEST_F(FacebookLeaderboardTest, PhotoLengthsAndBadBytesNeverBreakARow) {
    struct Case {
        const char* what;
        size_t arrayBytes;  // how much of the good JPEG the host's array holds
        int photoLength;
        bool photoShown;
    };
    const Bytes jpeg = encodeJpeg(20, 20);
    // A length past the array is cut down to what the array holds, so the whole JPEG is still
    // there and the photo appears. A negative length or damaged bytes cost the friend only the
    // photo, and the row keeps its other four nodes.
    const Case cases[] = {
        {"a length past the array", jpeg.size(), int(jpeg.size()) + 5000, true},
        {"a negative length", jpeg.size(), -4, false},
        {"a truncated file", jpeg.size() / 2, int(jpeg.size() / 2), false},
        {"a file cut after its header", 20, 20, false},
    };
    bootToMenu();
    FacebookLeaderboard* board = openWithCount(int(std::size(cases)));
    int rank = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++rank;
        nativeFbFriendData(rank, "P", "1", jpeg.data(), c.arrayBytes, c.photoLength, 20, 20, 1);
        frames(1);
        const std::vector<eng::Node*> row = rowAt(board, 320 - 40 - float(rank - 1) * 80);
        EXPECT_EQ(row.size(), c.photoShown ? 5u : 4u);
        // The mailbox is emptied for failed photos too, so that the next friend cannot inherit old
        // bytes.
        EXPECT_TRUE(session()->mailbox.friendPhotoData.empty());
        EXPECT_EQ(session()->mailbox.friendPhotoLength, 0);
    }
    EXPECT_EQ(board->rowsAdded, int(std::size(cases)));
    // Three of the four friends end up without a photo, yet this message is logged just once.
    EXPECT_EQ(logLinesWith("photo is not a usable JPEG"), 1u);
}

TEST_F(FacebookLeaderboardTest, TwoDeliveriesInOneFrameGiveOneRowForTheSecond) {
    bootToMenu();
    FacebookLeaderboard* board = openWithCount(3);
    const Bytes photo = encodeJpeg(8, 8);
    nativeFbFriendData(1, "Ann", "10", photo.data(), photo.size(), int(photo.size()), 8, 8, 0);
    nativeFbFriendInfo(2, "Bo", "20");
    // The mailbox has room for one friend, so the second call replaces the first before any frame
    // reads it. Running three frames shows that the first friend does not turn up later either.
    frames(3);
    EXPECT_EQ(board->rowsAdded, 1);
    EXPECT_TRUE(rowAt(board, 200).empty());
    const std::vector<eng::Node*> row = rowAt(board, 120);
    ASSERT_EQ(row.size(), 4u);  // the later friend came without a photo
    EXPECT_EQ(row[0]->text(), "2");
    EXPECT_EQ(row[3]->text(), "20");
}

TEST_F(FacebookLeaderboardTest, EmptyTextsGiveEmptyLabels) {
    bootToMenu();
    FacebookLeaderboard* board = openWithCount(1);
    nativeFbFriendInfo(1, "", "");
    frames(1);
    const std::vector<eng::Node*> row = rowAt(board, 40);
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[0]->text(), "1");
    EXPECT_EQ(row[3]->text(), "");
    // An empty score still gets a label node, which is why the row keeps its count of four.
    EXPECT_EQ(row[3]->typeName(), std::string("Label"));
}

TEST_F(FacebookLeaderboardTest, CountZeroGivesAnEmptyListAndKeepsTheKeyHeld) {
    bootToMenu();
    FacebookLeaderboard* board = openAndLogIn();
    nativeGetcountLayer(0);
    // The flag is set by the native call itself; the list follows only at the next poll.
    EXPECT_TRUE(session()->mailbox.friendCountReceived);
    advance(1.0);
    ASSERT_NE(board->listLayer, nullptr);
    EXPECT_EQ(board->listLayer->getContentSize(), eng::Size(520, 0));
    EXPECT_EQ(board->listLayer->getChildrenCount(), 0u);
    // The same rule as for longer lists, 480 - 0, so an empty list starts at the top edge of the
    // view.
    EXPECT_EQ(board->scrollView->getContentOffset(), eng::Vec2(0, 480));
    EXPECT_NE(board->getChildByTag(FacebookLeaderboard::kInviteMenuTag), nullptr);
    // The key is released when the last announced friend arrives, and with a count of zero none
    // does.
    EXPECT_FALSE(board->isBackKeyEnabled());
}

TEST_F(FacebookLeaderboardTest, AFriendBeforeTheListIsCountedNotDrawn) {
    bootToMenu();
    FacebookLeaderboard* board = openAndLogIn();
    nativeGetcountLayer(2);
    nativeFbFriendInfo(1, "Early", "5");
    // Friends are taken frame by frame but the count only once a second, so this friend is handled
    // while there is no list to put a row in. It still counts towards the announced number and is
    // not drawn afterwards.
    frames(1);
    EXPECT_EQ(board->rowsAdded, 1);
    EXPECT_EQ(board->listLayer, nullptr);
    advance(1.0);
    ASSERT_NE(board->listLayer, nullptr);
    EXPECT_EQ(board->listLayer->getChildrenCount(), 0u);
}

TEST_F(FacebookLeaderboardTest, BackKeyWaitsForTheLastAnnouncedFriend) {
    bootToMenu();
    // Kept for its address alone, to tell a rebuilt menu from the old one after the layer has
    // gone.
    const eng::Node* before = root()->getChildren().front();
    ASSERT_EQ(before->typeName(), std::string("MenuLayer"));
    FacebookLeaderboard* board = openWithCount(2);
    nativeFbFriendInfo(1, "Ann", "10");
    frames(1);
    EXPECT_TRUE(runtime->backKey());
    frames(1);
    EXPECT_EQ(screens(), "MenuLayer FacebookLeaderboard");
    // One row without a photo: rank, stripe, name and score.
    EXPECT_EQ(board->listLayer->getChildrenCount(), 4u);
    EXPECT_NE(board->loadingAnimation, nullptr);

    nativeFbFriendInfo(2, "Bo", "5");
    frames(1);
    EXPECT_EQ(board->loadingAnimation, nullptr);
    // The pointer being null does not prove that the spinner left the tree, so the children are
    // searched as well.
    for (eng::Node* c : board->getChildren()) EXPECT_EQ(dynamic_cast<k4Animation*>(c), nullptr);
    EXPECT_TRUE(board->isBackKeyEnabled());
    EXPECT_FALSE(board->isBackKeyHeld());

    const size_t clicks = runtime->audio().effectPlays("Sounds/MATCH 3 BUTTON.mp3");
    EXPECT_TRUE(runtime->backKey());
    frames(1);
    // Over the menu, back rebuilds it; the leaderboard is gone and shared no more.
    EXPECT_EQ(screens(), "MenuLayer");
    EXPECT_NE(root()->getChildren().front(), before);
    EXPECT_EQ(FacebookLeaderboard::heldInstance(), nullptr);
    // Cleared on the way out, so the next leaderboard does not mistake this count for its own.
    EXPECT_FALSE(session()->mailbox.friendCountReceived);
    EXPECT_EQ(runtime->audio().effectPlays("Sounds/MATCH 3 BUTTON.mp3"), clicks + 1);
}

TEST_F(FacebookLeaderboardTest, BackOverTheResultScreenEmptiesTheLeaderboardAndFreesTheKey) {
    bootToMenu();
    root()->addChild(GameOverLayer::init(1234), 10);
    frames(1);
    // Taken with the result screen up and before the leaderboard exists, so later differences
    // belong to the leaderboard alone.
    const size_t nodesBefore = eng::Node::liveNodes();

    FacebookLeaderboard* board = openWithCount(3);
    // Holds a reference, so the board's fields can still be read after the back button whatever
    // the layer does with itself.
    eng::RefGuard keep(board);
    const Bytes photo = encodeJpeg(16, 16);
    nativeFbFriendData(1, "Ann", "10", photo.data(), photo.size(), int(photo.size()), 16, 16, 0);
    frames(1);
    ASSERT_EQ(board->photos.size(), 1u);
    EXPECT_EQ(board->photos[0]->getTexture()->name(), "friend-photo");

    // The invite text carries the result screen's score; nothing is sent.
    const size_t hostCalls = runtime->host().calls.size();
    runtime->tap({340, 60});
    frames(1);
    EXPECT_STREQ(board->inviteText, "I just scored 1234 in Bramble Toad, Awesome game. Can you beat me?");
    EXPECT_EQ(runtime->host().calls.size(), hostCalls);

    // The back button works while the key is still off; it frees the result screen's flags.
    manager()->isPopupOpen = true;
    manager()->isExitConfirmOpen = true;
    runtime->tap({78, 69});
    frames(2);
    EXPECT_FALSE(manager()->isPopupOpen);
    EXPECT_FALSE(manager()->isExitConfirmOpen);
    EXPECT_EQ(screens(), "MenuLayer GameOverLayer FacebookLeaderboard");
    EXPECT_EQ(board->getChildrenCount(), 0u);
    EXPECT_EQ(board->listLayer, nullptr);
    EXPECT_EQ(board->loadingAnimation, nullptr);
    EXPECT_EQ(board->scrollView, nullptr);
    EXPECT_TRUE(board->photos.empty());
    // Only the emptied layer is left of it: no list, no photo, no photo texture.
    EXPECT_EQ(eng::Node::liveNodes(), nodesBefore + 1);
    for (const eng::Texture* t : eng::TextureCache::get()->liveTextures()) EXPECT_NE(t->name(), "friend-photo");

    // Later deliveries, up to the announced count, are only counted; the key stays with the result screen.
    nativeFbFriendInfo(2, "Bo", "5");
    frames(1);
    nativeFbFriendInfo(3, "Cy", "1");
    frames(1);
    // One friend was drawn before leaving and two were counted after it, which makes the announced
    // three. Reaching that number would normally switch the back key on, but an emptied layer must
    // not take it from the result screen.
    EXPECT_EQ(board->rowsAdded, 3);
    EXPECT_EQ(board->getChildrenCount(), 0u);
    EXPECT_FALSE(board->isBackKeyEnabled());
    EXPECT_FALSE(board->isBackKeyHeld());
    EXPECT_EQ(director()->backKeyDispatcher().currentTarget()->typeName(), std::string("GameOverLayer"));
    EXPECT_TRUE(runtime->backKey());
    frames(1);
    EXPECT_EQ(screens(), "MenuLayer");
}

TEST_F(FacebookLeaderboardTest, InviteFromTheMenuOnlyLogs) {
    bootToMenu();
    FacebookLeaderboard* board = openWithCount(1);
    runtime->tap({340, 60});
    frames(1);
    // With no result screen there is no score to quote, so the text stays empty.
    EXPECT_STREQ(board->inviteText, "");
    EXPECT_EQ(logLinesWith("invite from the menu"), 1u);
}

TEST_F(FacebookLeaderboardTest, ABareLeaderboardWaitsAndGivesWayToABuiltOne) {
    bootToMenu();
    frames(1);
    // What a built leaderboard costs on its own.
    const size_t empty = eng::Node::liveNodes();
    root()->addChild(FacebookLeaderboard::initFacebookLeaderboard(), 5);
    frames(1);
    // The layer together with the children it builds for itself; the last check uses this figure
    // to show that nothing else remains.
    const size_t built = eng::Node::liveNodes() - empty;
    root()->getChildren().back()->removeFromParent(true);
    // A frame passes before the count, so that nodes released by the removal are gone from it.
    frames(1);
    ASSERT_EQ(FacebookLeaderboard::heldInstance(), nullptr);  // the destroyed one is not handed out
    ASSERT_EQ(eng::Node::liveNodes(), empty);

    // With no leaderboard held, the native call makes a bare one: a single node without parent or
    // children.
    nativeFbFriendInfo(1, "Ann", "10");
    FacebookLeaderboard* bare = FacebookLeaderboard::heldInstance();
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getParent(), nullptr);
    frames(5);
    // The friend stays waiting through five frames, because a layer outside the tree does not take
    // deliveries.
    EXPECT_EQ(bare->rowsAdded, 0);  // waits: not on screen
    EXPECT_EQ(eng::Node::liveNodes(), empty + 1);

    FacebookLeaderboard* board = FacebookLeaderboard::initFacebookLeaderboard();
    root()->addChild(board, 5);
    frames(1);
    EXPECT_EQ(FacebookLeaderboard::heldInstance(), board);
    // The built layer starts its own count at zero and does not take over the friend delivered to
    // the bare one.
    EXPECT_EQ(board->rowsAdded, 0);
    EXPECT_EQ(eng::Node::liveNodes(), empty + built);  // the bare one is gone
}

}  // namespace
