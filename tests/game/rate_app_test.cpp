/*
 * Checks the prompt that asks the player to rate the app: when it appears, what its two answers do
 * and which touches it lets through. Adding a menu counts one use in the key-value store, and at
 * 7, 15, 25, 50 and 100 the host is asked about the network before a prompt is shown. The tests
 * set the stored count or the host's answers, replace the menu, then read the prompt, the store
 * and the host calls. A changed version restarts the count at 1 and forgets an earlier acceptance.
 */
#include <set>
#include <string>

#include "eng/key_value_store.h"
#include "eng/menu.h"
#include "eng/sprite.h"
#include "eng/touch.h"
#include "eng/touch_dispatcher.h"
#include "game_fixture.h"
#include "screens/menu_layer.h"
#include "screens/rate_app_k4.h"
#include "ui/alert_view.h"

namespace {

// The prompt hangs in the menu under tag 99 and its window in the prompt under tag 100, so the
// lookups build on each other and give null at the first missing step.
class RateAppTest : public GameTest {
protected:
    MenuLayer* menu() {
        return root()->getChildrenCount() ? dynamic_cast<MenuLayer*>(root()->getChildren()[0]) : nullptr;
    }
    RateAppK4* prompt() { return menu() ? dynamic_cast<RateAppK4*>(menu()->getChildByTag(99)) : nullptr; }
    AlertView* popup() { return prompt() ? dynamic_cast<AlertView*>(prompt()->getChildByTag(100)) : nullptr; }
    eng::KeyValueStore* store() { return session()->userDefault; }
    // An accepted prompt stays in the menu without its window, so finding the prompt is not
    // enough. popup() comes first, which guarantees that prompt() is not null in the second half.
    bool asking() { return popup() && director()->touchDispatcher().hasHandlersOf(prompt()); }
    // One more visit to the menu, the n-th of this version.
    void visit(int n) {
        // One less than wanted, because adding the menu counts a use itself.
        store()->setInteger("kAppiraterUseCount", n - 1);
        root()->addMenuLayer(nullptr);
        frames(1);
    }
    void answer(const char* button) {
        advance(0.3);  // the window has settled
        eng::MenuItem* b = findButton(popup(), button);
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_NE(b, nullptr);
        runtime->tap(worldCentre(b));
        frames(1);
    }
    // The rectangle of "PU_4.png" centred on the screen at scale 1.
    eng::Rect windowRect() {
        // The size comes from a new sprite, not from the live window, whose scale changes while it
        // bounces.
        const eng::Size s = eng::Sprite::create("PU_4.png")->getContentSize();
        const eng::Size w = director()->getWinSize();
        return {w.width / 2 - s.width / 2, w.height / 2 - s.height / 2, s.width, s.height};
    }
};

TEST_F(RateAppTest, AsksAtTheSetCountsOnlyWhenOnline) {
    bootToMenu();
    const std::set<int> due = {7, 15, 25, 50, 100};
    for (int n : {6, 7, 8, 14, 15, 16, 24, 25, 26, 49, 50, 51, 100}) {
        SCOPED_TRACE(n);
        const size_t asked = runtime->host().callsTo("isInternetReachable");
        visit(n);
        EXPECT_EQ(store()->getInteger("kAppiraterUseCount"), n);
        EXPECT_EQ(eng::KeyValueStore(dataDir).getInteger("kAppiraterUseCount"), n);  // flushed
        EXPECT_EQ(asking(), due.count(n) == 1);
        // The network is asked about at due counts alone: visit 7 adds one call, visit 8 adds
        // none.
        EXPECT_EQ(runtime->host().callsTo("isInternetReachable"), asked + due.count(n));
        if (popup()) {
            EXPECT_EQ(popup()->getZOrder(), 100);
        }
    }
}

TEST_F(RateAppTest, ReplacedMenusLeaveNoPromptBehind) {
    bootToMenu();
    visit(2);
    // Taken on a menu added by visit, like the ones compared with it. Returning to this number at
    // 8 shows that the prompt of visit 7 and its window went with their menu.
    const size_t live = eng::Node::liveNodes();
    visit(3);
    EXPECT_EQ(eng::Node::liveNodes(), live);
    visit(7);
    ASSERT_TRUE(asking());
    visit(8);
    EXPECT_EQ(eng::Node::liveNodes(), live);
}

TEST_F(RateAppTest, NoNetworkMeansNoPrompt) {
    struct Case {
        const char* name;
        bool missing;
        bool reachable;
    };
    // In the second case the host's answer would be yes, so the missing method alone must keep the
    // prompt away.
    const Case cases[] = {{"unreachable", false, false}, {"no such method", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bootToMenu();
        if (c.missing) runtime->host().missing.insert("isInternetReachable");
        runtime->host().internetReachable = c.reachable;
        visit(7);
        EXPECT_FALSE(asking());
        EXPECT_EQ(popup(), nullptr);
        EXPECT_EQ(director()->touchDispatcher().hasHandlersOf(prompt()), false);
        // The network is back before the next visit, so the silence at 8 comes from the count.
        runtime->host().missing.clear();
        runtime->host().internetReachable = true;
        visit(8);  // the missed count is not made up
        EXPECT_FALSE(asking());
    }
}

TEST_F(RateAppTest, FreshInstallStoresTheVersionAndAsksAtTheSeventhMenu) {
    boot();
    // Must be set before time runs on to the first menu, which stores it.
    runtime->host().version = 3;
    advance(7.0);
    EXPECT_EQ(store()->getInteger("kAppiraterCurrentVersion"), 3);
    EXPECT_EQ(store()->getInteger("kAppiraterUseCount"), 1);
    // The first-use date is written only while it is already set: a first run leaves it empty.
    EXPECT_FALSE(store()->contains("kAppiraterFirstUseDate"));
    EXPECT_EQ(runtime->host().callsTo("getTime"), 0u);
    for (int n = 2; n <= 7; ++n) {
        SCOPED_TRACE(n);
        root()->addMenuLayer(nullptr);
        frames(1);
        EXPECT_EQ(store()->getInteger("kAppiraterUseCount"), n);
        EXPECT_EQ(asking(), n == 7);
    }
}

TEST_F(RateAppTest, AcceptingRatesAndStopsAskingUntilTheVersionChanges) {
    bootToMenu();
    visit(7);
    ASSERT_TRUE(asking());
    RateAppK4* p = prompt();
    const size_t clicks = runtime->audio().effectPlays(kClick);
    answer("PU_4_btn_1.png");
    EXPECT_EQ(runtime->audio().effectPlays(kClick), clicks + 1);
    EXPECT_FALSE(director()->touchDispatcher().hasHandlersOf(p));
    EXPECT_TRUE(eng::KeyValueStore(dataDir).getBool("kAppiraterRatedCurrentVersion"));
    EXPECT_EQ(prompt(), p);  // the empty prompt stays in the menu
    EXPECT_EQ(popup(), nullptr);
    ASSERT_EQ(runtime->host().callsTo("goToRate"), 1u);
    EXPECT_EQ(runtime->host().calls.back().method, "goToRate");
    EXPECT_EQ(runtime->host().calls.back().arg, "");

    for (int n : {15, 25, 50, 100}) {
        SCOPED_TRACE(n);
        visit(n);
        EXPECT_FALSE(asking());
    }

    runtime->host().version = 2;
    // Too large for 32 bits, so the stored text also shows that no digits were lost.
    runtime->host().time = 1234567890123LL;
    root()->addMenuLayer(nullptr);
    EXPECT_EQ(store()->getInteger("kAppiraterCurrentVersion"), 2);
    EXPECT_EQ(store()->getInteger("kAppiraterUseCount"), 1);
    // The defaults here differ from the expected values, so a missing key fails too: the reset
    // must have stored them.
    EXPECT_FALSE(store()->getBool("kAppiraterRatedCurrentVersion", true));
    EXPECT_FALSE(store()->getBool("kAppiraterDeclinedToRate", true));
    EXPECT_EQ(store()->getInteger("kAppiraterSignificantEventCount", -1), 0);
    EXPECT_DOUBLE_EQ(store()->getDouble("kAppiraterReminderRequestDate", -1), 0.0);
    EXPECT_EQ(store()->getString("kAppiraterFirstUseDate"), "1234567890123");
    visit(7);
    EXPECT_TRUE(asking());
}

TEST_F(RateAppTest, DecliningClosesThePromptAndTheNextCountAsksAgain) {
    bootToMenu();
    visit(7);
    ASSERT_TRUE(asking());
    RateAppK4* p = prompt();
    // Declining takes the prompt out of the menu; this reference keeps it alive for the checks
    // made through p.
    eng::RefPtr<RateAppK4> keep(p);
    const size_t clicks = runtime->audio().effectPlays(kClick);
    answer("PU_4_btn_2.png");
    EXPECT_EQ(runtime->audio().effectPlays(kClick), clicks + 1);
    EXPECT_EQ(prompt(), nullptr);
    EXPECT_EQ(p->getParent(), nullptr);
    EXPECT_FALSE(director()->touchDispatcher().hasHandlersOf(p));
    EXPECT_FALSE(store()->getBool("kAppiraterRatedCurrentVersion"));
    EXPECT_EQ(runtime->host().callsTo("goToRate"), 0u);
    visit(8);
    EXPECT_FALSE(asking());
    visit(15);
    EXPECT_TRUE(asking());
}

TEST_F(RateAppTest, VersionChangeCountsFromOneWhateverTheCount) {
    bootToMenu();
    store()->setString("kAppiraterFirstUseDate", "earlier");
    // 31 is not a due count, and the version change must turn it into 1, not 32.
    visit(31);
    EXPECT_EQ(runtime->host().callsTo("getTime"), 1u);  // a set date is rewritten at every use
    runtime->host().version = 9;
    root()->addMenuLayer(nullptr);
    EXPECT_EQ(store()->getInteger("kAppiraterUseCount"), 1);
    EXPECT_FALSE(asking());
    for (int n = 2; n <= 7; ++n) {
        root()->addMenuLayer(nullptr);
        frames(1);
        EXPECT_EQ(asking(), n == 7) << n;
    }
}

TEST_F(RateAppTest, HostWithoutVersionCountsEveryUseAsTheSameVersion) {
    boot();
    runtime->host().missing.insert("getVersion");
    advance(7.0);
    EXPECT_TRUE(store()->contains("kAppiraterCurrentVersion"));
    // Without getVersion a 0 is stored. Later menus find the same 0, see no change of version and
    // count on to 7.
    EXPECT_EQ(store()->getInteger("kAppiraterCurrentVersion", -1), 0);
    for (int n = 2; n <= 7; ++n) {
        root()->addMenuLayer(nullptr);
        frames(1);
        EXPECT_EQ(store()->getInteger("kAppiraterUseCount"), n);
    }
    EXPECT_TRUE(asking());
}

TEST_F(RateAppTest, HandlerSwallowsTouchesOutsideTheWindowOnly) {
    bootToMenu();
    visit(7);
    ASSERT_TRUE(asking());
    const eng::Rect r = windowRect();
    ASSERT_GT(r.size.width, 0);
    struct Case {
        eng::Vec2 p;
        bool claimed;
    };
    // The edges belong to the window: its corners are not claimed, while points 1 unit beyond a
    // side are, which keeps those touches from the menu.
    const Case cases[] = {
        {{r.midX(), r.midY()}, false},    {{r.minX(), r.minY()}, false},    {{r.maxX(), r.maxY()}, false},
        {{r.minX() - 1, r.midY()}, true}, {{r.maxX() + 1, r.midY()}, true}, {{r.midX(), r.minY() - 1}, true},
        {{r.midX(), r.maxY() + 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        eng::Touch t(0, c.p);
        EXPECT_EQ(prompt()->onTouchBegan(&t), c.claimed);
    }

    // The sound button lies outside the window: the touch reaches nothing.
    advance(0.3);
    eng::MenuItem* sound = findButton(menu(), "Menu_btn_SOn_1.png");
    ASSERT_FALSE(r.containsPoint(worldCentre(sound)));
    runtime->tap(worldCentre(sound));
    EXPECT_TRUE(session()->isSoundOn);
    frames(1);
    EXPECT_TRUE(asking());
}

TEST_F(RateAppTest, TouchesInsideTheWindowReachWhatLiesThere) {
    bootToMenu();
    visit(7);
    ASSERT_TRUE(asking());
    // While the window bounces below its full size, a point inside its full rectangle but
    // off the window reaches the Help button underneath.
    eng::Node* window = findButton(popup(), "PU_4.png");
    // The limit of 30 frames ends the loop if the window never shrinks that far, and the ASSERT
    // then reports it.
    for (int i = 0; i < 30 && window->getScale() > 0.91f; ++i) frames(1);
    ASSERT_LT(window->getScale(), 0.91f);
    const eng::Rect r = windowRect();
    // Halfway between the lower edges of the full rectangle and the shrunken window. At scale 0.9
    // and a height of 100 the window's edge is 5 higher, so the point lies 2.5 above the
    // rectangle's edge.
    const eng::Vec2 p{r.midX(), (r.minY() + window->getWorldBoundingBox().minY()) / 2};
    ASSERT_TRUE(findButton(menu(), "Menu_btn_I_1.png")->getWorldBoundingBox().containsPoint(p));
    runtime->tap(p);
    EXPECT_TRUE(manager()->isHelpOpen);
}

TEST_F(RateAppTest, ExitConfirmationAnswersOverThePrompt) {
    bootToMenu();
    visit(7);
    ASSERT_TRUE(asking());
    advance(0.3);
    eng::RefPtr<RateAppK4> p(prompt());

    ASSERT_TRUE(runtime->backKey());  // the prompt leaves the key to the menu
    eng::MenuItem* no = findButton(menu(), "PU_btnN.png");
    // The button has to lie inside this rectangle, since the prompt would swallow a touch outside
    // it and the question would stay open.
    ASSERT_TRUE(windowRect().containsPoint(worldCentre(no)));
    runtime->tap(worldCentre(no));
    EXPECT_FALSE(manager()->isExitConfirmOpen);
    EXPECT_EQ(menu()->getChildByTag(2005), nullptr);

    frames(1);
    ASSERT_TRUE(runtime->backKey());
    runtime->tap(worldCentre(findButton(menu(), "PU_btnY.png")));
    EXPECT_TRUE(director()->hasEnded());
    // The prompt left the screen with the question up: its handler went with it.
    EXPECT_EQ(p->getParent(), nullptr);
    EXPECT_FALSE(director()->touchDispatcher().hasHandlersOf(p.get()));
}

}  // namespace
