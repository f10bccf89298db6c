/*
 * Drives the menu screen through the headless runtime: it boots to the menu, taps buttons at their
 * drawn centres, then compares the layer's children, the session and manager flags, the recorded
 * audio events and the values on disk. The fixture looks the menu up among the root's children on
 * every call, so a test gets the current layer even after the menu has been rebuilt. Audio checks
 * note the length of the event list before an action and judge only what was added after it.
 */
#include <string>

#include "eng/audio.h"
#include "eng/key_value_store.h"
#include "eng/menu.h"
#include "game_fixture.h"
#include "screens/menu_layer.h"
#include "screens/rate_app_k4.h"

namespace {

const std::string kMusic = "Sounds/PunjabiBeats.mp3";

class MenuTest : public GameTest {
protected:
    // Null means no menu is on the root, which the build test relies on to show that the menu has
    // not appeared yet.
    MenuLayer* menu() {
        for (eng::Node* c : root()->getChildren()) {
            if (auto* m = dynamic_cast<MenuLayer*>(c)) return m;
        }
        return nullptr;
    }
    eng::MenuItem* button(const std::string& image) { return findButton(menu(), image); }
    // The assertion returns from this helper only. After a missing button the failure is recorded,
    // no tap is sent, and the calling test carries on.
    void tapButton(const std::string& image) {
        eng::MenuItem* b = button(image);
        ASSERT_NE(b, nullptr) << image;
        runtime->tap(worldCentre(b));
    }
    // Compares type names, so the layer's header is not needed here. It dereferences the menu, so
    // one must be on screen.
    bool childOfType(const char* type) {
        for (eng::Node* c : menu()->getChildren()) {
            if (std::string(c->typeName()) == type) return true;
        }
        return false;
    }
    // Sound effects also record "play", so the music flag has to be tested together with the
    // operation.
    size_t musicPlaysSince(size_t from) {
        size_t n = 0;
        const auto& ev = runtime->audio().events;
        for (size_t i = from; i < ev.size(); ++i) n += (ev[i].music && ev[i].op == "play") ? 1 : 0;
        return n;
    }
};

TEST_F(MenuTest, ButtonsAndBackgroundFollowTheWindow) {
    struct Case {
        int w, h;
        float play, help, sound;
        const char* bg;
    };
    // The play button sits at 362 plus half of the height beyond 800 points, with help 90 and
    // sound 180 below it. A height of 854 gives 362 + 27 = 389, and the 1080x2400 row corresponds
    // to 1067 points: 362 + 133.5 = 495.5.
    const Case cases[] = {
        {480, 800, 362, 272, 182, "Menu_bg.png"},
        {480, 854, 389, 299, 209, "Menu_bg_hd.png"},
        {720, 1280, 389, 299, 209, "Menu_bg.png"},  // 854 points, but 1280 pixels high
        // Not listed frames: the buttons keep their places on the centred picture, and the
        // picture's _hd variant needs a frame height strictly between 820 and 860.
        {480, 820, 372, 282, 192, "Menu_bg.png"},
        {480, 860, 392, 302, 212, "Menu_bg.png"},
        {1080, 2400, 495.5f, 405.5f, 315.5f, "Menu_bg.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        bootToMenu(c.w, c.h);
        ASSERT_NE(menu(), nullptr);
        // The margin is the same shift the buttons get: 0 at 480x800 and 27 at 480x854.
        EXPECT_FLOAT_EQ(menu()->topMargin, c.play - 362);
        const struct {
            const char* image;
            float y;
        } buttons[] = {{"Menu_btn_P_1.png", c.play}, {"Menu_btn_I_1.png", c.help}, {"Menu_btn_SOn_1.png", c.sound}};
        for (const auto& b : buttons) {
            eng::MenuItem* item = button(b.image);
            ASSERT_NE(item, nullptr) << b.image;
            EXPECT_FLOAT_EQ(worldCentre(item).x, 240) << b.image;
            EXPECT_FLOAT_EQ(worldCentre(item).y, b.y) << b.image;
            // The order belongs to the menu node holding the item, and 2 puts it above the
            // background, which is looked for at 1.
            EXPECT_EQ(item->getParent()->getZOrder(), 2) << b.image;
        }
        bool bgFound = false;
        for (eng::Node* child : menu()->getChildren()) {
            // Picture and order must match on the same child; the right picture at another depth
            // does not count.
            if (child->imageName() == c.bg && child->getZOrder() == 1) bgFound = true;
        }
        EXPECT_TRUE(bgFound);
    }
}

TEST_F(MenuTest, BuildPlaysMusicSavesResetsFlagsAndHostsThePrompt) {
    boot();
    // Stops one sixtieth of a second short of seven seconds, so that the single frame below is the
    // one that builds the menu. Everything noted or set in between can then be changed only by
    // that frame.
    advance(7.0 - 1.0 / 60);
    ASSERT_EQ(menu(), nullptr);
    const size_t before = runtime->audio().events.size();
    const size_t adverts = runtime->host().callsTo("showVServe");
    // Each flag starts opposite to the value expected after the build, so a check cannot pass
    // merely because a default was left alone.
    manager()->isPopupOpen = manager()->isExitConfirmOpen = manager()->isStartingGame = true;
    session()->isGameRunning = true;
    session()->leaderboardFromMenu = false;
    frames(1);
    ASSERT_NE(menu(), nullptr);

    const auto& ev = runtime->audio().events;
    // Guards the two indexed reads below. The music must first be stopped and then started, as the
    // first two events of the frame.
    ASSERT_GE(ev.size(), before + 2);
    EXPECT_TRUE(ev[before].music && ev[before].op == "stop");
    EXPECT_TRUE(ev[before + 1].music && ev[before + 1].op == "play" && ev[before + 1].file == kMusic &&
                ev[before + 1].loop);
    EXPECT_EQ(eng::KeyValueStore(dataDir).getInteger("GameRounds"), 1);  // a first run made permanent
    EXPECT_FALSE(manager()->isPopupOpen || manager()->isExitConfirmOpen || manager()->isStartingGame);
    EXPECT_FALSE(session()->isGameRunning);
    EXPECT_TRUE(session()->leaderboardFromMenu);
    EXPECT_TRUE(menu()->backKeyEnabled);
    EXPECT_TRUE(menu()->isBackKeyEnabled());
    EXPECT_EQ(runtime->host().callsTo("showVServe"), adverts + 1);
    eng::Node* prompt = menu()->getChildByTag(99);
    ASSERT_NE(prompt, nullptr);
    EXPECT_STREQ(prompt->typeName(), "RateAppK4");
    EXPECT_EQ(prompt->getZOrder(), 1000);
    // Tag 1000 marks the switch shown while sound is on and 1001 the one shown while it is off;
    // only one of them may exist at a time.
    EXPECT_NE(menu()->getChildByTag(1000), nullptr);
    EXPECT_EQ(menu()->getChildByTag(1001), nullptr);
}

TEST_F(MenuTest, PlayReplacesTheMenuWithABoard) {
    bootToMenu();
    manager()->currentScore = 55;
    // Starts from the wrong value, so that finding it true after the tap shows that Play set it.
    manager()->isGameActive = false;
    session()->progress.global_HighScore = 4321;  // reaches the disk only through Play's saves
    const size_t clicks = runtime->audio().effectPlays(kClick);
    tapButton("Menu_btn_P_1.png");
    EXPECT_EQ(screens(), "InGameMainLayer");
    EXPECT_EQ(runtime->audio().effectPlays(kClick), clicks + 1);
    EXPECT_FALSE(runtime->audio().musicPlaying());
    EXPECT_EQ(manager()->currentScore, 0);
    EXPECT_TRUE(manager()->isGameActive);
    EXPECT_FALSE(manager()->isStartingGame);
    EXPECT_EQ(eng::KeyValueStore(dataDir).getInteger("HighScore"), 4321);
}

TEST_F(MenuTest, SoundSwitchTogglesWithoutAClick) {
    bootToMenu();
    const size_t clicks = runtime->audio().effectPlays(kClick);
    struct Step {
        bool soundAfter;
        int shownTag, goneTag;
        const char* effectsOp;
        const char* musicOp;
    };
    // The order matters: the second step turns on the sound that the first turned off. Swapping
    // them would look for a button that is not there.
    const Step steps[] = {{false, 1001, 1000, "pause-all", "pause"}, {true, 1000, 1001, "resume-all", "resume"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.soundAfter);
        const size_t before = runtime->audio().events.size();
        // The picture shows the state before the press, hence the opposite of the state expected
        // after it.
        tapButton(s.soundAfter ? "Menu_btn_SOff_1.png" : "Menu_btn_SOn_1.png");
        EXPECT_EQ(session()->isSoundOn, s.soundAfter);
        ASSERT_NE(menu()->getChildByTag(s.shownTag), nullptr);
        EXPECT_EQ(menu()->getChildByTag(s.goneTag), nullptr);
        EXPECT_EQ(menu()->getChildByTag(s.shownTag)->getZOrder(), 2);
        // Searches inside the tagged node, so tag and picture are proved to belong to the same
        // switch.
        EXPECT_NE(
            findButton(menu()->getChildByTag(s.shownTag), s.soundAfter ? "Menu_btn_SOn_1.png" : "Menu_btn_SOff_1.png"),
            nullptr);
        const auto& ev = runtime->audio().events;
        // Exactly two events, effects first and then music; a click would add a third.
        ASSERT_EQ(ev.size(), before + 2);
        EXPECT_EQ(ev[before].op, s.effectsOp);
        EXPECT_EQ(ev[before + 1].op, s.musicOp);
        EXPECT_EQ(runtime->audio().musicPlaying(), s.soundAfter);
    }
    EXPECT_EQ(runtime->audio().effectPlays(kClick), clicks);
}

TEST_F(MenuTest, MenuBuiltWithSoundOffStartsNoMusicAndSwitchingOnResumesNothing) {
    bootToMenu();
    eng::Audio::get()->stopBackgroundMusic();  // as Play leaves it
    session()->isSoundOn = false;
    const size_t before = runtime->audio().events.size();
    root()->addMenuLayer(nullptr);
    EXPECT_EQ(musicPlaysSince(before), 0u);
    EXPECT_NE(menu()->getChildByTag(1001), nullptr);
    EXPECT_EQ(menu()->getChildByTag(1000), nullptr);
    tapButton("Menu_btn_SOff_1.png");
    EXPECT_TRUE(session()->isSoundOn);
    // The music was stopped rather than paused, so the resume sent by the switch has nothing to
    // continue.
    EXPECT_FALSE(runtime->audio().musicPlaying());
    root()->addMenuLayer(nullptr);  // the next menu with sound on starts it
    EXPECT_TRUE(runtime->audio().musicPlaying());
    EXPECT_EQ(runtime->audio().currentMusic(), kMusic);
}

TEST_F(MenuTest, ButtonsDoNothingWhileHelpOrTheExitConfirmationIsUp) {
    const char* const buttons[] = {"Menu_btn_P_1.png", "Menu_btn_I_1.png", "Menu_btn_SOn_1.png"};
    // Every pair of overlay and button boots afresh, so an effect of one press cannot leak into
    // the next case.
    for (bool help : {true, false}) {
        for (const char* image : buttons) {
            SCOPED_TRACE(testing::Message() << (help ? "help " : "exit confirmation ") << image);
            bootToMenu();
            if (help) {
                tapButton("Menu_btn_I_1.png");
                ASSERT_TRUE(childOfType("InstructionsLayer"));
            } else {
                ASSERT_TRUE(runtime->backKey());
                ASSERT_TRUE(manager()->isExitConfirmOpen);
            }
            // Counted after the overlay is up, so its own child and sounds are not taken for
            // effects of the press.
            const size_t children = menu()->getChildrenCount();
            const size_t events = runtime->audio().events.size();
            eng::MenuItem* b = button(image);
            ASSERT_NE(b, nullptr);
            b->activate();  // the handler itself, whatever lies over the button
            frames(1);
            EXPECT_EQ(screens(), "MenuLayer");
            EXPECT_EQ(menu()->getChildrenCount(), children);
            EXPECT_TRUE(session()->isSoundOn);
            EXPECT_EQ(runtime->audio().events.size(), events);
            EXPECT_FALSE(manager()->isStartingGame);
        }
    }
}

TEST_F(MenuTest, HelpOpensThePagesOverTheMenu) {
    bootToMenu();
    const size_t clicks = runtime->audio().effectPlays(kClick);
    tapButton("Menu_btn_I_1.png");
    EXPECT_TRUE(manager()->isHelpOpen);
    EXPECT_EQ(runtime->audio().effectPlays(kClick), clicks + 1);
    ASSERT_TRUE(childOfType("InstructionsLayer"));
    // This loop alone would pass with no such layer present; the assertion above is what demands
    // one.
    for (eng::Node* c : menu()->getChildren()) {
        if (std::string(c->typeName()) == "InstructionsLayer") {
            EXPECT_EQ(c->getZOrder(), 10);
        }
    }
}

}  // namespace
