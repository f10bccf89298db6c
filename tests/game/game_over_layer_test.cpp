/*
 * Puts the result screen that closes a round over a real board on the headless host, then checks
 * what building it does and where its buttons lead. Every test starts a round, since the root
 * layer and the manager must exist, and then adds the screen through one helper. Its effects are
 * read in four places: the node tree, the session's progress in memory, the key-value store in the
 * data folder, and the calls and sounds the host recorded. Button tests send taps and back keys
 * through the runtime, so they cover the input path as well as the handlers.
 */
#include <climits>
#include <string>

#include "board_fixture.h"
#include "eng/key_value_store.h"
#include "eng/label.h"
#include "eng/menu.h"
#include "screens/game_over_layer.h"

namespace {

class GameOverLayerTest : public BoardTest {
protected:
    // Looks the screen up afresh on each call, so no test keeps a pointer to a layer that a button
    // has removed. Null means that no result screen is on the root layer.
    GameOverLayer* result() {
        for (eng::Node* c : root()->getChildren()) {
            if (auto* g = dynamic_cast<GameOverLayer*>(c)) return g;
        }
        return nullptr;
    }
    // The saved progress holds this high score and coin count.
    void saved(int high, int coins) {
        // Sets the memory copy and writes it out, so that both agree before the screen is built.
        session()->progress.global_HighScore = high;
        session()->progress.global_TotalCoins = coins;
        session()->writeGameData();
    }
    // What the board does at the end of the round's fireworks.
    void showResult(int score, int roundCoins) {
        // The score is handed to init, but the round's coins reach the screen only through the
        // manager, so they must be set before it is built. Clearing isGameActive here also lets
        // the later tests see who sets it again.
        manager()->isGameActive = false;
        manager()->roundCoins = roundCoins;
        root()->addChild(GameOverLayer::init(score), 10);
        ASSERT_NE(result(), nullptr);
    }
    void tapButton(const std::string& image) {
        // Searches the whole tree under the result screen, as the buttons sit in menus inside the
        // panel. A missing button fails the test, but the ASSERT returns only from this helper and
        // the caller's next lines still run.
        eng::MenuItem* b = findButton(result(), image);
        ASSERT_NE(b, nullptr) << image;
        runtime->tap(worldCentre(b));
    }
    // A running total, so the tests take it before an action and compare the difference.
    size_t clicks() { return runtime->audio().effectPlays(kClick); }
    // Opens its own store on the data folder, so it sees what was written there and not what the
    // session holds in memory.
    int stored(const char* key) { return eng::KeyValueStore(dataDir).getInteger(key); }
};

TEST_F(GameOverLayerTest, LayoutByFrame) {
    struct Case {
        int w, h;
        const char* background;
    };
    const Case cases[] = {{480, 800, "Menu_bg.png"}, {480, 854, "Menu_bg_hd.png"}, {720, 1280, "Menu_bg.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        startRound(c.w, c.h);
        // Taken after the round has started, so that only a call made by the result screen counts.
        // The check of the last recorded call also means that the screen calls nothing on the host
        // after the advert.
        const size_t adverts = runtime->host().callsTo("showVServe");
        showResult(1234, 0);
        GameOverLayer* g = result();
        EXPECT_EQ(screens(), "InGameMainLayer GameOverLayer");
        EXPECT_TRUE(g->isBackKeyEnabled());
        EXPECT_EQ(runtime->host().callsTo("showVServe"), adverts + 1);
        EXPECT_EQ(runtime->host().calls.back().arg, "showvserve");

        const eng::Size win = director()->getWinSize();
        eng::Node* background = nullptr;
        for (eng::Node* child : g->getChildren()) {
            if (child->imageName() == c.background) background = child;
        }
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(background->getZOrder(), 8);
        EXPECT_EQ(background->getPosition(), eng::Vec2(win.width / 2, win.height / 2));
        ASSERT_NE(g->resultPanel, nullptr);
        EXPECT_EQ(g->resultPanel->imageName(), "gameO_bg.png");
        EXPECT_EQ(g->resultPanel->getZOrder(), 9);
        EXPECT_EQ(g->resultPanel->getPosition(), eng::Vec2(win.width / 2, win.height / 2 - 40));

        // Labels and buttons are children of the panel, so their expected places are in the
        // panel's own coordinates, not the window's.
        const float panel = g->resultPanel->getContentSize().width;
        struct LabelCase {
            eng::Label* label;
            float y;
        };
        for (const LabelCase& l : {LabelCase{g->finalScoreLabel, 274.92f}, LabelCase{g->highScoreLabel, 184.92f}}) {
            ASSERT_NE(l.label, nullptr);
            EXPECT_EQ(l.label->getParent(), g->resultPanel);
            EXPECT_EQ(l.label->getZOrder(), 11);
            EXPECT_EQ(l.label->fontName(), "tahomabd.ttf");
            EXPECT_EQ(l.label->fontSize(), 19);
            EXPECT_EQ(l.label->getColor(), (eng::Color3B{255, 168, 0}));
            EXPECT_EQ(l.label->getPosition(), eng::Vec2(panel / 2, l.y));
        }

        struct ButtonCase {
            const char* image;
            int tag;
            bool fromRight;
        };
        const ButtonCase buttons[] = {
            {"gameO_btn_P_1.png", 11, true}, {"gameO_btn_menu_1.png", 12, false}, {"gameO_btn_fb_1.png", -1, false}};
        for (const ButtonCase& b : buttons) {
            SCOPED_TRACE(b.image);
            eng::MenuItem* item = findButton(g->resultPanel, b.image);
            ASSERT_NE(item, nullptr);
            eng::Node* menu = item->getParent();
            EXPECT_EQ(menu->getParent(), g->resultPanel);
            EXPECT_EQ(menu->getChildrenCount(), 1u);
            EXPECT_EQ(menu->getZOrder(), 9);
            EXPECT_EQ(menu->getTag(), b.tag);
            EXPECT_FLOAT_EQ(menu->getPositionY(), 70);
            const float bw = item->getContentSize().width;
            // The menu button is centred; the outer two mirror each other, with their centres one
            // button width less 10 from the panel's sides. For a panel 300 wide and buttons 60
            // wide that gives 250 for the right one and 50 for the left one.
            const float x = b.tag == 12 ? panel / 2 : b.fromRight ? panel - bw + 10 : bw - 10;
            EXPECT_FLOAT_EQ(menu->getPositionX(), x);
        }
    }
}

TEST_F(GameOverLayerTest, BuildingBanksTheRoundOnce) {
    struct Case {
        int high, coins, score, roundCoins, highAfter;
    };
    const Case cases[] = {
        {300, 40, 500, 25, 500},  // beaten
        {300, 40, 300, 30, 300},  // equalled: not raised
        {300, 40, 100, 0, 300},   // lower
        {300, 40, 0, 25, 300},    // nothing scored: the coins still go in
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "score " << c.score << " over " << c.high);
        startRound();
        saved(c.high, c.coins);
        // In the first case the total must become 40 + 25 = 65. Had the screen added to the value
        // in memory it would be 7802.
        session()->progress.global_TotalCoins = 7777;  // unsaved: the screen reads the progress first
        // The switches and the flags below all start on, so the checks that they are off prove
        // that the screen cleared them.
        session()->switches.timerBonusOn = session()->switches.splashBonusOn = session()->switches.starBonusOn =
            session()->switches.destroyerBonusOn = true;
        session()->isPaused = session()->isGameRunning = session()->leaderboardFromMenu = true;
        showResult(c.score, c.roundCoins);
        GameOverLayer* g = result();

        EXPECT_EQ(session()->lastScore, c.score);
        EXPECT_EQ(session()->progress.global_TotalCoins, c.coins + c.roundCoins);
        EXPECT_EQ(session()->progress.global_HighScore, c.highAfter);
        EXPECT_EQ(stored("TotalCoins"), c.coins + c.roundCoins);
        EXPECT_EQ(stored("HighScore"), c.highAfter);
        EXPECT_EQ(g->finalScoreLabel->getString(), std::to_string(c.score));
        EXPECT_EQ(g->highScoreLabel->getString(), std::to_string(c.highAfter));
        EXPECT_FALSE(session()->switches.timerBonusOn || session()->switches.splashBonusOn ||
                     session()->switches.starBonusOn || session()->switches.destroyerBonusOn);
        EXPECT_FALSE(session()->isPaused || session()->isGameRunning || session()->leaderboardFromMenu);

        // Share changes nothing saved; leaving saves what was banked, without adding again.
        tapButton("gameO_btn_fb_1.png");
        tapButton("gameO_btn_menu_1.png");
        EXPECT_EQ(screens(), "MenuLayer");
        EXPECT_EQ(stored("TotalCoins"), c.coins + c.roundCoins);
        EXPECT_EQ(stored("HighScore"), c.highAfter);
    }
}

TEST_F(GameOverLayerTest, RetrySavesAndStartsANewRound) {
    startRound();
    // Set to a value other than zero so that the reset by the new round shows. In the same way
    // isGameActive is false from showResult until the new board sets it.
    manager()->currentScore = 2500;
    showResult(2500, 25);
    session()->progress.global_GoldBricks = 33;  // reaches the disk only through Retry's save
    const size_t before = clicks();
    tapButton("gameO_btn_P_1.png");
    EXPECT_EQ(screens(), "InGameMainLayer");
    EXPECT_NE(board()->tipPicture, nullptr);  // a fresh board shows its tip
    EXPECT_EQ(clicks() - before, 1u);
    EXPECT_EQ(stored("GoldBricks"), 33);
    EXPECT_EQ(manager()->currentScore, 0);
    EXPECT_TRUE(manager()->isGameActive);
}

// Menu and an unguarded back key end alike; the back key first checks for a popup.
TEST_F(GameOverLayerTest, MenuAndBackKeyLeaveForTheMenu) {
    // The trace prints the number of the case: 0 for the menu button, 1 for the back key, 2 for
    // the back key under a popup.
    enum class How { Menu, BackKey, BackKeyUnderPopup };
    for (How how : {How::Menu, How::BackKey, How::BackKeyUnderPopup}) {
        SCOPED_TRACE(static_cast<int>(how));
        startRound();
        showResult(800, 0);
        // Set once the screen is up, just before the input, so the flag has this value when the
        // key arrives.
        manager()->isPopupOpen = how == How::BackKeyUnderPopup;
        const size_t before = clicks();
        if (how == How::Menu) {
            tapButton("gameO_btn_menu_1.png");
        } else {
            // The key is reported as handled in both cases. Under a popup it still changes
            // nothing: the screen stays and no click sounds.
            EXPECT_TRUE(runtime->backKey());
        }
        if (how == How::BackKeyUnderPopup) {
            EXPECT_EQ(screens(), "InGameMainLayer GameOverLayer");
            EXPECT_EQ(clicks(), before);
            continue;
        }
        EXPECT_EQ(screens(), "MenuLayer");
        EXPECT_EQ(clicks() - before, 1u);
        EXPECT_FALSE(manager()->isGameActive);  // the menu's Play sets it again
        // The new menu cleared both flags, so the next press is the menu's own.
        EXPECT_FALSE(manager()->isPopupOpen);
        EXPECT_FALSE(manager()->isExitConfirmOpen);
        // A popup flag left over from the result screen could block this press. That it opens the
        // exit question shows the menu now answers the back key.
        EXPECT_TRUE(runtime->backKey());
        EXPECT_TRUE(manager()->isExitConfirmOpen);
    }
}

TEST_F(GameOverLayerTest, ShareSendsTheScoreTextThenClicks) {
    struct Case {
        int score;
        bool hostHasIt;
        const char* text;
    };
    // INT_MIN has the longest text an int can have, 11 characters with its sign, so it shows that
    // the number is neither cut nor wrapped. The last case has no text because the loop moves on
    // before reading it.
    const Case cases[] = {
        {4321, true, "I just scored 4321 points in Drummel Foss. Beat my scores! Play Today! Its Free!"},
        {INT_MIN, true, "I just scored -2147483648 points in Drummel Foss. Beat my scores! Play Today! Its Free!"},
        {4321, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.score << (c.hostHasIt ? "" : " without the host method"));
        startRound();
        // The host now lacks the method, so no call may be recorded, yet the button must still
        // click and leave the screen in place.
        if (!c.hostHasIt) runtime->host().missing.insert("fb_CheckSession");
        showResult(c.score, 0);
        size_t clicksAtCall = 0;
        // Notes how many clicks had sounded at the moment of the call. The totals after the tap
        // could not tell which of the two came first.
        runtime->host().listener = [&](const df::headless::HostCall& call) {
            if (call.method == "fb_CheckSession") clicksAtCall = clicks();
        };
        const size_t before = clicks();
        const size_t calls = runtime->host().callsTo("fb_CheckSession");
        tapButton("gameO_btn_fb_1.png");
        // The listener holds references to this pass's locals, so it must be gone before they are.
        runtime->host().listener = nullptr;

        EXPECT_EQ(clicks() - before, 1u);
        EXPECT_EQ(screens(), "InGameMainLayer GameOverLayer");
        if (!c.hostHasIt) {
            EXPECT_EQ(runtime->host().callsTo("fb_CheckSession"), calls);
            continue;
        }
        ASSERT_EQ(runtime->host().callsTo("fb_CheckSession"), calls + 1);
        EXPECT_EQ(runtime->host().calls.back().method, "fb_CheckSession");
        EXPECT_EQ(runtime->host().calls.back().arg, c.text);
        EXPECT_EQ(clicksAtCall, before);  // the click comes after the call
    }
}

}  // namespace
