// Backgrounds, dimmers and overlays cover the whole window on every frame of docs/frames.txt
// from 3:4 to 9:21, on every screen.
#include <set>

#include "board_fixture.h"
#include "frames_fixture.h"
#include "screens/about_layer.h"
#include "screens/facebook_leaderboard.h"
#include "screens/game_over_layer.h"
#include "screens/menu_layer.h"
#include "screens/setting_layer.h"
#include "ui/alert_view.h"

namespace {

// The pictures that stand behind a whole screen or dim it.
const std::set<std::string> kFullWindow = {
    "Menu_bg.png", "Menu_bg_hd.png", "splash.png",      "ingame_BG.png",  "ingame_BG_hd.png", "ingame_BG_1232x800.png",
    "alpha.png",   "alpha_hd.png",   "settings_bg.png", "credits_bg.png", "leaderboard.png",  "blank.png"};

class ScreenCoverTest : public BoardTest {
protected:
    // Every full-window picture under the running scene must cover the window; returns their names.
    std::multiset<std::string> checkCovered(const std::string& screen) {
        SCOPED_TRACE(screen);
        // A multiset keeps one entry per node, so a picture shown twice counts twice and the
        // checks for exactly 1u also fail on a leftover copy.
        std::multiset<std::string> found;
        const eng::Size win = director()->getWinSize();
        walk(director()->getRunningScene(), [&](eng::Node* n) {
            // Returning here passes over this node only; walk still goes on to its children.
            if (!kFullWindow.count(n->imageName())) return;
            found.insert(n->imageName());
            const eng::Rect r = n->getWorldBoundingBox();
            // The window rectangle has to lie within the picture's, with half a point of slack for
            // rounding.
            EXPECT_TRUE(inside(eng::Rect(0, 0, win.width, win.height), r, 0.5f)) << n->imageName() << " " << str(r);
        });
        return found;
    }
    template <class F>
    static void walk(eng::Node* n, const F& f) {
        // A hidden node ends its whole branch, so pictures below it are neither counted nor
        // measured.
        if (!n || !n->isVisible()) return;
        f(n);
        for (eng::Node* c : n->getChildren()) walk(c, f);
    }
    MenuLayer* menu() {
        for (eng::Node* n : root()->getChildren()) {
            if (auto* m = dynamic_cast<MenuLayer*>(n)) return m;
        }
        return nullptr;
    }
    // The pictures each screen picks by the frame height in pixels.
    static std::string bootPicture(const DeviceFrame& f) {
        // Both bounds are strict: a frame 854 pixels high takes the hd picture, while 800 and 1280
        // take the plain one.
        return f.h > 820 && f.h < 860 ? "Menu_bg_hd.png" : "Menu_bg.png";
    }
    static std::string resultPicture(const DeviceFrame& f) {
        // The lower bound is 850 here, not 820, so a frame 840 high has the hd picture at boot but
        // the plain one behind the result.
        return f.h > 850 && f.h < 860 ? "Menu_bg_hd.png" : "Menu_bg.png";
    }
    static std::string dimmer(const DeviceFrame& f) { return f.h > 820 && f.h < 860 ? "alpha_hd.png" : "alpha.png"; }
    void alone(eng::Layer* screen) {
        root()->removeAllChildren(true);
        root()->addChild(screen);
        frames(1);
    }
};

TEST_F(ScreenCoverTest, EveryScreenCoversTheWindowFromThreeByFourToNineByTwentyOne) {
    int checked = 0;
    for (const DeviceFrame& f : deviceFrames()) {
        const float tall = float(f.h) / float(f.w);
        // The ratio is height over width, so landscape frames drop out too. The 1e-4 slack keeps
        // frames exactly on a limit, such as 1080x2520 at 2.3333.
        if (tall < 4.0f / 3 - 1e-4f || tall > 21.0f / 9 + 1e-4f) continue;
        SCOPED_TRACE(f.name());
        ++checked;
        boot(f.w, f.h);
        frames(1);
        EXPECT_EQ(checkCovered("boot").count(bootPicture(f)), 1u);
        // The splash replaces the logo at 4 s and the menu comes at 7 s, so 4.5 s and then 7.1 s
        // land safely inside each stage.
        advance(4.5);
        EXPECT_EQ(checkCovered("splash").count("splash.png"), 1u);
        advance(2.6);
        ASSERT_NE(menu(), nullptr);
        EXPECT_EQ(checkCovered("menu").count(bootPicture(f)), 1u);

        menu()->onHelp(nullptr);
        EXPECT_EQ(checkCovered("help").count(dimmer(f)), 1u);
        // The first back key has to take the help's dimmer away before the second brings its own,
        // or the count below would be two.
        runtime->backKey();
        runtime->backKey();  // the exit confirmation
        EXPECT_EQ(checkCovered("exit confirmation").count(dimmer(f)), 1u);
        menu()->onNo(nullptr);
        menu()->addChild(AlertView::create("", "", "", "", menu(), &MenuLayer::onNo, &MenuLayer::onNo), 1000);
        EXPECT_GE(checkCovered("rating prompt").count("blank.png"), 1u);

        newRound();
        runtime->backKey();
        EXPECT_EQ(checkCovered("pause").count(dimmer(f)), 1u);
        root()->addChild(GameOverLayer::init(0), 10);
        EXPECT_EQ(checkCovered("result").count(resultPicture(f)), 1u);

        // Switching to the board clears the root layer, so the pause and result pictures no longer
        // add to the size checked next.
        root()->addGameLayer(nullptr);
        EXPECT_EQ(checkCovered("tip").size(), 2u);  // the board's background and the tip's shade

        alone(SettingLayer::initSettingLayer());
        EXPECT_EQ(checkCovered("settings").count("settings_bg.png"), 1u);
        alone(AboutLayer::initAboutLayer());
        EXPECT_EQ(checkCovered("credits").count("credits_bg.png"), 1u);
        alone(FacebookLeaderboard::initFacebookLeaderboard());
        EXPECT_EQ(checkCovered("leaderboard").count("leaderboard.png"), 1u);
    }
    // Guards against a frame table or ratio filter that lets too few frames through and leaves the
    // loop passing with nothing checked.
    EXPECT_GE(checked, 15);
}

}  // namespace
