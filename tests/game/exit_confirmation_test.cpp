/*
 * Boots the game to its menu layer, presses the back key and checks the exit panel that results.
 * The first test pins the panel's layout and its dimmer for several screen sizes; the others cover
 * a second press and the No and Yes buttons. They read the outcome from the menu's tagged
 * children, the manager's popup flags and the director's state. The menu must be up before the
 * fixture's helpers are used.
 */
#include <string>

#include "eng/key_value_store.h"
#include "eng/menu.h"
#include "eng/sprite.h"
#include "game_fixture.h"
#include "screens/menu_layer.h"

namespace {

class ExitConfirmationTest : public GameTest {
protected:
    // Looks at the root's first child alone and gives null when the root is empty or that child is
    // of another type. The two helpers below use the result unchecked.
    MenuLayer* menu() {
        return root()->getChildrenCount() ? dynamic_cast<MenuLayer*>(root()->getChildren()[0]) : nullptr;
    }
    size_t childrenTagged(int tag) {
        size_t n = 0;
        for (eng::Node* c : menu()->getChildren()) n += c->getTag() == tag ? 1 : 0;
        return n;
    }
    // Returns void because a failed ASSERT leaves the function with a bare return; that ends this
    // helper, while the calling test goes on.
    void tapButton(const std::string& image) {
        eng::MenuItem* b = findButton(menu(), image);
        ASSERT_NE(b, nullptr) << image;
        runtime->tap(worldCentre(b));
    }
};

TEST_F(ExitConfirmationTest, BackKeyShowsThePanelOverTheDimmedMenu) {
    struct Case {
        int w, h;
        const char* dimmer;
    };
    // At width 480 the heights 821 and 854 take the HD dimmer while 820 and 860 do not, so the HD
    // range has both a lower and an upper bound.
    const Case cases[] = {
        {480, 800, "alpha.png"}, {480, 854, "alpha_hd.png"}, {480, 821, "alpha_hd.png"},
        {480, 820, "alpha.png"}, {480, 860, "alpha.png"},    {720, 1280, "alpha.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        bootToMenu(c.w, c.h);
        ASSERT_NE(menu(), nullptr);
        EXPECT_TRUE(runtime->backKey());
        EXPECT_FALSE(menu()->backKeyEnabled);
        EXPECT_TRUE(manager()->isPopupOpen);
        EXPECT_TRUE(manager()->isExitConfirmOpen);

        const eng::Size w = director()->getWinSize();
        eng::Node* panel = menu()->getChildByTag(2005);
        eng::Node* dimmer = menu()->getChildByTag(2003);
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(dimmer, nullptr);
        EXPECT_EQ(panel->imageName(), "PU_bg.png");
        EXPECT_EQ(panel->getZOrder(), 2006);
        EXPECT_EQ(dimmer->imageName(), c.dimmer);
        EXPECT_EQ(dimmer->getZOrder(), 2005);
        EXPECT_EQ(panel->getPosition(), eng::Vec2(w.width / 2, w.height / 2));
        EXPECT_EQ(dimmer->getPosition(), eng::Vec2(w.width / 2, w.height / 2));

        eng::Node* noMenu = panel->getChildByTag(2013);
        eng::Node* yesMenu = panel->getChildByTag(2014);
        ASSERT_NE(noMenu, nullptr);
        ASSERT_NE(yesMenu, nullptr);
        EXPECT_EQ(noMenu->getZOrder(), 2005);
        EXPECT_EQ(yesMenu->getZOrder(), 2005);
        eng::MenuItem* no = findButton(noMenu, "PU_btnN.png");
        ASSERT_NE(no, nullptr);
        ASSERT_NE(findButton(yesMenu, "PU_btnY.png"), nullptr);
        // Panel coordinates: both offsets use the No button's width.
        const float P = panel->getContentSize().width, N = no->getContentSize().width;
        // With P = 400 and N = 100 the No button centres at 200 - 50 - 20 = 130 and Yes at 270.
        EXPECT_EQ(panel->convertToNodeSpace(worldCentre(no)), eng::Vec2(P / 2 - N / 2 - 20, 60));
        EXPECT_EQ(panel->convertToNodeSpace(worldCentre(findButton(yesMenu, "PU_btnY.png"))),
                  eng::Vec2(P / 2 + N / 2 + 20, 60));
    }
}

TEST_F(ExitConfirmationTest, SecondBackKeyIsIgnored) {
    bootToMenu();
    runtime->backKey();
    const size_t children = menu()->getChildrenCount();
    runtime->backKey();
    EXPECT_EQ(childrenTagged(2005), 1u);
    EXPECT_EQ(childrenTagged(2003), 1u);
    EXPECT_EQ(menu()->getChildrenCount(), children);
}

TEST_F(ExitConfirmationTest, NoClosesSilentlyAndTheBackKeyAsksAgain) {
    bootToMenu();
    const size_t menuChildren = menu()->getChildrenCount();
    runtime->backKey();
    // Paused by hand, so that the check after the tap proves No resumes the director.
    director()->pause();
    const size_t clicks = runtime->audio().effectPlays(kClick);
    tapButton("PU_btnN.png");
    EXPECT_FALSE(director()->isPaused());
    EXPECT_TRUE(menu()->backKeyEnabled);
    EXPECT_FALSE(manager()->isPopupOpen);
    EXPECT_FALSE(manager()->isExitConfirmOpen);
    EXPECT_EQ(menu()->getChildByTag(2005), nullptr);
    EXPECT_EQ(menu()->getChildByTag(2003), nullptr);
    EXPECT_EQ(menu()->getChildrenCount(), menuChildren);
    EXPECT_EQ(runtime->audio().effectPlays(kClick), clicks);

    frames(1);
    EXPECT_TRUE(runtime->backKey());
    EXPECT_NE(menu()->getChildByTag(2005), nullptr);
    EXPECT_TRUE(manager()->isExitConfirmOpen);
}

TEST_F(ExitConfirmationTest, YesClearsTheMenuAndEndsWithoutSaving) {
    bootToMenu();
    runtime->backKey();
    session()->progress.global_HighScore = 999;  // unsaved
    tapButton("PU_btnY.png");
    EXPECT_TRUE(director()->hasEnded());
    EXPECT_EQ(menu()->getChildrenCount(), 0u);
    // A new store over the same directory gives the saved score, so 999 would appear here only if
    // leaving had written it.
    EXPECT_NE(eng::KeyValueStore(dataDir).getInteger("HighScore"), 999);
}

}  // namespace
