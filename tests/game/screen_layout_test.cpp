// The screens on frames outside the layout table keep their places on their backgrounds,
// which are centred on the window, as they have them on the listed frames.
#include <map>

#include "eng/director.h"
#include "eng/scroll_view.h"
#include "frames_fixture.h"
#include "game_fixture.h"
#include "screens/about_layer.h"
#include "screens/facebook_leaderboard.h"
#include "screens/menu_layer.h"
#include "screens/setting_layer.h"
#include "ui/screen_layout.h"

namespace {

using Places = std::map<std::string, eng::Vec2>;

class ScreenLayoutTest : public GameTest {
protected:
    // Where each named picture's node sits under n, from the middle of the window.
    static void collect(eng::Node* n, Places& out, float centreY) {
        if (!n || !n->isVisible()) return;
        if (const std::string image = n->imageName(); !image.empty() && !out.count(image)) {
            const eng::Rect r = n->getWorldBoundingBox();
            out[image] = {r.midX(), r.midY() - centreY};
        }
        for (eng::Node* c : n->getChildren()) collect(c, out, centreY);
    }
    Places placesOf(eng::Node* screen) {
        Places p;
        collect(screen, p, director()->getWinSize().height / 2);
        return p;
    }
    Places menu(int w, int h) {
        bootToMenu(w, h);
        return placesOf(root());
    }
    Places page(int w, int h, eng::Layer* (*open)()) {
        bootToMenu(w, h);
        root()->removeAllChildren(true);
        root()->addChild(open());
        return placesOf(root());
    }
    Places credits(int w, int h) {
        Places p = page(w, h, [] { return static_cast<eng::Layer*>(AboutLayer::initAboutLayer()); });
        advance(1.0);  // the first picture comes a second after the page opens
        const Places later = placesOf(root());
        p["credits/credits_01.png"] = later.at("credits/credits_01.png");
        return p;
    }
    Places boot(int w, int h) {
        GameTest::boot(w, h);
        frames(1);
        return placesOf(root());
    }
    static void expectSame(const Places& got, const Places& want, const std::vector<std::string>& names) {
        for (const std::string& n : names) {
            ASSERT_TRUE(got.count(n) && want.count(n)) << n;
            EXPECT_NEAR(got.at(n).x, want.at(n).x, 0.5f) << n;
            EXPECT_NEAR(got.at(n).y, want.at(n).y, 0.5f) << n;
        }
    }
};

TEST_F(ScreenLayoutTest, UnlistedFramesKeepEachScreenOnItsBackground) {
    // On the listed 854-point frame every screen is as tall as its background is laid out for.
    const Places menuAt854 = menu(1080, 1920);
    const Places settingsAt854 =
        page(1080, 1920, [] { return static_cast<eng::Layer*>(SettingLayer::initSettingLayer()); });
    const Places creditsAt854 = credits(1080, 1920);
    const Places boardsAt854 = page(1080, 1920, [] {
        auto* l = FacebookLeaderboard::initFacebookLeaderboard();
        l->showFacebookLogin();
        return static_cast<eng::Layer*>(l);
    });
    const Places bootAt854 = boot(1080, 1920);
    int checked = 0;
    for (const DeviceFrame& f : deviceFrames()) {
        if (screen_layout::isListedFrame({float(f.w), float(f.h)}) || f.landscape()) continue;
        SCOPED_TRACE(f.name());
        const float h = std::ceil(f.h * 480.0f / f.w);
        // Laid out for 800 points (0 margin there, 27 at 854): the same places from 800 up.
        if (h >= 800) {
            ++checked;
            expectSame(menu(f.w, f.h), menuAt854, {"Menu_btn_P_1.png", "Menu_btn_I_1.png", "Menu_btn_SOn_1.png"});
            expectSame(page(f.w, f.h, [] { return static_cast<eng::Layer*>(SettingLayer::initSettingLayer()); }),
                       settingsAt854, {"back_btn.png", "settings_knob.png", "settings_track.png"});
            expectSame(credits(f.w, f.h), creditsAt854, {"credits/credits_01.png"});
        }
        // The leaderboard and the boot logo are laid out for the 854-point windows.
        if (h >= 854) {
            expectSame(page(f.w, f.h,
                            [] {
                                auto* l = FacebookLeaderboard::initFacebookLeaderboard();
                                l->showFacebookLogin();
                                return static_cast<eng::Layer*>(l);
                            }),
                       boardsAt854, {"back_btn.png", "leaderboard_sign.png"});
            expectSame(boot(f.w, f.h), bootAt854, {"logo.png"});
        }
    }
    EXPECT_GE(checked, 12);
}

TEST_F(ScreenLayoutTest, TheLeaderboardsListAndInviteButtonStayOnItsPanel) {
    for (const auto& [w, h] : {std::pair{1080, 1920}, std::pair{1080, 2400}, std::pair{1080, 2520}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        bootToMenu(w, h);
        root()->removeAllChildren(true);
        auto* board = FacebookLeaderboard::initFacebookLeaderboard();
        root()->addChild(board);
        session()->mailbox.friendCount = 3;
        session()->mailbox.friendCountReceived = true;
        board->tick(1);
        const float centre = director()->getWinSize().height / 2;
        ASSERT_NE(board->scrollView, nullptr);
        // As on the 854-point windows: the list from 307 points under the picture's middle.
        EXPECT_NEAR(board->scrollView->getPositionY() - centre, 120 - 427, 0.5f);
    }
}

}  // namespace
