/*
 * Drives the settings page with simulated touches and keys and checks its layout, its two volume
 * sliders and the way back to the menu. Each slider is a knob picture, a pressed picture and an
 * integer hit rectangle, which have to move together. A touch down inside a rectangle marks that
 * slider as held, moves then set its position and volume, and a touch up lets go. The page reads
 * the volumes when it is created, so a test that wants other starting volumes has to set them
 * after the boot and before making the page.
 */
#include <string>
#include <vector>

#include "eng/audio.h"
#include "eng/log.h"
#include "eng/sprite.h"
#include "frames_fixture.h"
#include "game_fixture.h"
#include "screens/setting_layer.h"

namespace {

// The same sound serves the back button and the effects slider, so tests compare play counts
// before and after an action instead of expecting fixed totals.
constexpr const char* kClick = "Sounds/MATCH 3 BUTTON.mp3";

class SettingLayerTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Lines logged from here on gather in log, which the drag test clears and then compares as
        // a whole.
        captureLog();
    }

    // In the main menu's place, as a screen that opened it would put it.
    SettingLayer* open(int w = 480, int h = 800) {
        // The boot has to come first: it builds the root layer that the page is put into, and it
        // starts the volumes afresh for each case.
        bootToMenu(w, h);
        root()->removeAllChildren(true);
        SettingLayer* page = SettingLayer::initSettingLayer();
        root()->addChild(page);
        frames(1);
        return page;
    }
    // Worked out in float, so an odd width or height gives a half point, which still falls inside
    // the rectangle once truncated.
    static eng::Vec2 centre(const SettingLayer::KnobRect& r) {
        return {float(r.x) + float(r.width) / 2, float(r.y) + float(r.height) / 2};
    }
};

TEST_F(SettingLayerTest, PageLayoutFollowsTheWindowHeight) {
    struct Case {
        int frameHeight;
        float topMargin;
    };
    // The margin is half of what the window has over 800 points: (854 - 800) / 2 = 27. The back
    // button then moves from 69 to 96 and the music knob from 470 to 497.
    for (const Case c : {Case{800, 0}, Case{854, 27}}) {
        SCOPED_TRACE(c.frameHeight);
        SettingLayer* page = open(480, c.frameHeight);
        EXPECT_EQ(page->topMargin, c.topMargin);
        EXPECT_EQ(page->background->imageName(), "settings_bg.png");
        EXPECT_EQ(page->background->getPosition(), eng::Vec2(240, float(c.frameHeight) / 2));
        eng::Node* back = page->getChildByTag(SettingLayer::kBackMenuTag);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getPosition(), eng::Vec2(78, 69 + c.topMargin));
        EXPECT_EQ(back->getZOrder(), 0);
        EXPECT_TRUE(page->isBackKeyEnabled());
        EXPECT_TRUE(page->isTouchEnabled());
        EXPECT_EQ(page->musicKnob->getPositionY(), 470 + c.topMargin);
        EXPECT_EQ(page->effectsKnob->getPositionY(), 350 + c.topMargin);
        EXPECT_FALSE(page->musicKnobPressed->isVisible());
        EXPECT_FALSE(page->effectsKnobPressed->isVisible());
    }
}

// The captions are painted in the centred background 40 points over each track; at 320x480
// the tracks sat on them. The tracks now keep their places on the background on every frame.
TEST_F(SettingLayerTest, EachSliderSitsUnderItsCaptionOnEveryFrame) {
    const nlohmann::json bg = pictureEntry("settings_bg.png");
    ASSERT_TRUE(bg.contains("params"));
    // How far the picture reaches above the frame it was laid out for, being centred on it: a
    // picture 1000 high with a frame of 800 would give 100.
    const float windowTop = (float(bg["size"][1]) - float(bg["params"]["frame"])) / 2;
    const nlohmann::json& captions = bg["params"]["captions"];
    ASSERT_EQ(captions.size(), 2u);
    for (const DeviceFrame& f : deviceFrames()) {
        if (f.landscape()) continue;
        SCOPED_TRACE(f.name());
        SettingLayer* page = open(f.w, f.h);
        const eng::Rect picture = page->background->getWorldBoundingBox();
        // The order has to match the captions in the picture's entry, music first, because both
        // are read with the same index.
        eng::Sprite* knobs[] = {page->musicKnob, page->effectsKnob};
        for (size_t i = 0; i < 2; ++i) {
            // Caption heights count down from the top of the frame while the scene's y counts up,
            // so they are subtracted from the picture's top edge after the overhang is taken off.
            const float captionY = picture.maxY() - windowTop - float(captions[i]["y"]);
            EXPECT_NEAR(captionY - knobs[i]->getPositionY(), 40, 1) << captions[i]["text"];
            // Beyond the distance between centres, the knob's top edge has to stay more than 10
            // points below the caption, so a taller knob picture would show up here.
            EXPECT_LT(knobs[i]->getBoundingBox().maxY(), captionY - 10) << captions[i]["text"];
        }
    }
}

TEST_F(SettingLayerTest, KnobsStartAtTheCurrentVolumesInsideTheTrack) {
    struct Case {
        float music, effects;
        float musicX, effectsX;
    };
    // The places follow 70 + 330 * volume, kept within 71 to 399. Volume 0.5 gives 235 and 0.25
    // gives 152.5, while 0 would give 70 and 1 would give 400, so those two are pulled in by a
    // point.
    const Case cases[] = {{0.5f, 1.0f, 235, 399}, {0.0f, 0.25f, 71, 152.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.music);
        bootToMenu();
        // open() is not used here because the page takes its knob positions from the volumes at
        // creation; setting them later would leave the knobs where they were.
        eng::Audio::get()->setBackgroundMusicVolume(c.music);
        eng::Audio::get()->setEffectsVolume(c.effects);
        root()->removeAllChildren(true);
        SettingLayer* page = SettingLayer::initSettingLayer();
        root()->addChild(page);
        EXPECT_EQ(page->musicKnob->getPosition(), eng::Vec2(c.musicX, 470));
        EXPECT_EQ(page->musicKnobPressed->getPosition(), page->musicKnob->getPosition());
        EXPECT_EQ(page->effectsKnob->getPositionX(), c.effectsX);
        const eng::Size knob = page->musicKnob->getContentSize();
        // With an empty picture the rectangle checks below would still agree with each other and
        // prove nothing.
        ASSERT_GT(knob.width, 0);
        // The rectangle holds whole numbers, so its left edge is the knob's left edge with the
        // fraction cut off.
        EXPECT_EQ(page->musicKnobRect.x, int(c.musicX - knob.width / 2));
        EXPECT_EQ(page->musicKnobRect.y, int(470 - knob.height / 2));
        EXPECT_EQ(page->musicKnobRect.width, int(knob.width));
        EXPECT_EQ(page->musicKnobRect.height, int(knob.height));
        EXPECT_EQ(page->effectsKnobRect.x, int(c.effectsX - knob.width / 2));
    }
}

TEST_F(SettingLayerTest, DraggingAKnobSetsItsVolume) {
    struct Case {
        float x;
        float volume;
        const char* logged;
    };
    // The volume is the share of the 330-point track in whole percent, cut off and not rounded:
    // 235 gives 165 / 330 = 50, and 399.9 gives 99.97, which becomes 99.
    const Case cases[] = {
        {71, 0.0f, "newSoundValue : 0.000000"},
        {235, 0.5f, "newSoundValue : 50.000000"},
        {399.9f, 0.99f, "newSoundValue : 99.000000"},
    };
    for (bool music : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(music ? "music " : "effects ") + std::to_string(c.x));
            SettingLayer* page = open();
            eng::Sprite* knob = music ? page->musicKnob : page->effectsKnob;
            eng::Sprite* pressed = music ? page->musicKnobPressed : page->effectsKnobPressed;
            // A reference, so that the checks after the move read the page's current rectangle and
            // not the one from before the drag.
            const SettingLayer::KnobRect& rect = music ? page->musicKnobRect : page->effectsKnobRect;
            const float y = knob->getPositionY();

            runtime->touchDown(1, centre(rect));
            EXPECT_EQ(music ? page->musicHeld : page->effectsHeld, true);
            EXPECT_EQ(music ? page->effectsHeld : page->musicHeld, false);
            EXPECT_TRUE(pressed->isVisible());
            // Whatever the page's opening and the touch down logged is dropped, so the move alone
            // has to account for the single line expected below.
            log.clear();
            runtime->touchMove(1, {c.x, y + 30});  // off the track vertically still counts
            EXPECT_EQ(knob->getPosition(), eng::Vec2(c.x, y));
            EXPECT_EQ(pressed->getPosition(), eng::Vec2(c.x, y));
            // After a move the music rectangle starts 5 points further left than the knob picture,
            // whereas the effects rectangle follows its picture exactly.
            EXPECT_EQ(rect.x, int(c.x - knob->getContentSize().width / 2 - (music ? 5 : 0)));
            eng::Audio* audio = eng::Audio::get();
            EXPECT_FLOAT_EQ(music ? audio->getBackgroundMusicVolume() : audio->getEffectsVolume(), c.volume);
            // The other slider's volume has to stay at the full value that the boot gave it.
            EXPECT_FLOAT_EQ(music ? audio->getEffectsVolume() : audio->getBackgroundMusicVolume(), 1.0f);
            EXPECT_EQ(log, std::vector<std::string>{c.logged});

            runtime->touchUp(1, {c.x, y});
            EXPECT_FALSE(page->musicHeld);
            EXPECT_FALSE(page->effectsHeld);
            EXPECT_FALSE(pressed->isVisible());
        }
    }
}

TEST_F(SettingLayerTest, MovesAtOrPastTheTrackEndsChangeNothing) {
    SettingLayer* page = open();
    for (bool music : {true, false}) {
        SCOPED_TRACE(music);
        eng::Sprite* knob = music ? page->musicKnob : page->effectsKnob;
        const SettingLayer::KnobRect& rect = music ? page->musicKnobRect : page->effectsKnobRect;
        const float y = knob->getPositionY();
        runtime->touchDown(1, centre(rect));
        // Moving to 200 first puts the knob well away from both ends, so a jump to either end
        // would be noticed.
        runtime->touchMove(1, {200, y});
        // This one is a copy, unlike rect, and keeps the values from before the ignored moves.
        const SettingLayer::KnobRect kept = rect;
        const float music0 = eng::Audio::get()->getBackgroundMusicVolume();
        const float effects0 = eng::Audio::get()->getEffectsVolume();
        // 70 and 400 are the ends themselves and are refused like the points beyond them; the
        // accepted range lies strictly between.
        for (float x : {70.0f, 400.0f, 12.0f, 470.0f}) {
            SCOPED_TRACE(x);
            runtime->touchMove(1, {x, y});
            EXPECT_EQ(knob->getPosition(), eng::Vec2(200, y));
            EXPECT_EQ(rect.x, kept.x);
            EXPECT_EQ(eng::Audio::get()->getBackgroundMusicVolume(), music0);
            EXPECT_EQ(eng::Audio::get()->getEffectsVolume(), effects0);
        }
        runtime->touchUp(1, {200, y});
    }
}

TEST_F(SettingLayerTest, ATouchOnAKnobEdgeGrabsNothing) {
    SettingLayer* page = open();
    const SettingLayer::KnobRect r = page->musicKnobRect;
    const float midY = float(r.y) + float(r.height) / 2;
    const float midX = float(r.x) + float(r.width) / 2;
    struct Case {
        eng::Vec2 at;
        bool held;
    };
    // The four edges are outside. Touch coordinates are cut to whole numbers before the
    // comparison, so 0.9 past the left edge counts as on the edge, while a full point past it is
    // inside.
    const Case cases[] = {
        {{float(r.x), midY}, false},    {{float(r.x + r.width), midY}, false},
        {{midX, float(r.y)}, false},    {{midX, float(r.y + r.height)}, false},
        {{float(r.x) + 1, midY}, true}, {{float(r.x) + 0.9f, midY}, false},  // truncated onto the edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        runtime->touchDown(1, c.at);
        EXPECT_EQ(page->musicHeld, c.held);
        EXPECT_EQ(page->musicKnobPressed->isVisible(), c.held);
        EXPECT_FALSE(page->effectsHeld);
        runtime->touchUp(1, c.at);
    }
    // A touch beginning elsewhere lets go of a slider.
    page->effectsHeld = true;
    // The slider is put into the held state by hand, with no touch of its own; the next touch,
    // away from both knobs, has to clear the flag and hide the pressed picture.
    page->effectsKnobPressed->setVisible(true);
    runtime->touchDown(2, {450, 700});
    EXPECT_FALSE(page->effectsHeld);
    EXPECT_FALSE(page->effectsKnobPressed->isVisible());
}

TEST_F(SettingLayerTest, MusicWinsWhereTheRectanglesOverlap) {
    SettingLayer* page = open();
    // The knobs normally sit 120 points apart, so the overlap is made by giving both sliders one
    // rectangle. The touch is then inside both, and only music may be held.
    page->effectsKnobRect = page->musicKnobRect;
    runtime->touchDown(1, centre(page->musicKnobRect));
    EXPECT_TRUE(page->musicHeld);
    EXPECT_FALSE(page->effectsHeld);
    EXPECT_FALSE(page->effectsKnobPressed->isVisible());
}

TEST_F(SettingLayerTest, EffectsMovesClickOnlyWithSoundOn) {
    for (bool soundOn : {true, false}) {
        SCOPED_TRACE(soundOn);
        SettingLayer* page = open();
        // Set after open(), which boots the game, so that the switch changes on the session the
        // page is running in.
        session()->isSoundOn = soundOn;
        const float y = page->effectsKnob->getPositionY();
        runtime->touchDown(1, centre(page->effectsKnobRect));
        // Counted after the touch down, so the difference comes from the moves alone: two accepted
        // ones make two clicks.
        const size_t clicks = runtime->audio().effectPlays(kClick);
        runtime->touchMove(1, {150, y});
        runtime->touchMove(1, {160, y});
        runtime->touchMove(1, {400, y});  // ignored: no click either
        EXPECT_EQ(runtime->audio().effectPlays(kClick), clicks + (soundOn ? 2 : 0));
        // The last accepted move was to 160, and (160 - 70) / 330 is 27.27 percent, cut to 27.
        EXPECT_FLOAT_EQ(eng::Audio::get()->getEffectsVolume(), 0.27f);
        runtime->touchUp(1, {160, y});

        // The music slider never clicks.
        runtime->touchDown(1, centre(page->musicKnobRect));
        runtime->touchMove(1, {300, page->musicKnob->getPositionY()});
        EXPECT_EQ(runtime->audio().effectPlays(kClick), clicks + (soundOn ? 2 : 0));
        runtime->touchUp(1, {300, 0});
    }
}

TEST_F(SettingLayerTest, CalculateSoundValueAndIsPointInRect) {
    SettingLayer* page = open();
    struct Volume {
        int x;
        float volume;
    };
    // One percent takes 3.3 points: 73 is 3 points in and still gives 0, 74 is 4 points in and
    // gives 0.01. Below the track, 69 gives 0 and not a negative volume.
    for (const Volume v :
         {Volume{70, 0}, Volume{69, 0}, Volume{73, 0}, Volume{74, 0.01f}, Volume{399, 0.99f}, Volume{400, 1.0f}}) {
        EXPECT_FLOAT_EQ(page->CalculateSoundValue(v.x), v.volume) << v.x;
    }
    struct Inside {
        int px, py;
        bool in;
    };
    // The rectangle spans 10 to 40 across and 20 to 50 up, and all four edges count as outside:
    // 39, 49 is in, while 40 or 50 is out.
    for (const Inside c : {Inside{11, 21, true}, Inside{10, 25, false}, Inside{40, 25, false}, Inside{39, 49, true},
                           Inside{20, 50, false}, Inside{20, 20, false}}) {
        EXPECT_EQ(page->isPointInRect(c.px, c.py, 10, 20, 30, 30), c.in) << c.px << "," << c.py;
    }
}

TEST_F(SettingLayerTest, BackButtonAndBackKeyBringTheMenuBack) {
    for (bool key : {true, false}) {
        SCOPED_TRACE(key ? "back key" : "back button");
        open();
        const size_t clicks = runtime->audio().effectPlays(kClick);
        if (key) {
            EXPECT_TRUE(runtime->backKey());
        } else {
            // The back button's centre in a window 800 points high, where the top margin is 0.
            runtime->tap({78, 69});
        }
        frames(1);
        EXPECT_EQ(screens(), "MenuLayer");
        EXPECT_EQ(runtime->audio().effectPlays(kClick), clicks + 1);
    }
}

}  // namespace
