/*
 * Runs the credits page in simulated time, 60 frames to the second, and checks which picture is
 * up, where it stands and how opaque it is at exact frames. Apart from the atlas check, the tests
 * put the page under the root with open() and then step the clock, so their counts start when the
 * page is added. One picture comes each second, and creditIndex holds the number of the step due
 * next. Pictures are looked up by image name among the page's children, so one that has left the
 * page is no longer found.
 */
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "eng/sprite.h"
#include "eng/sprite_frame.h"
#include "game_fixture.h"
#include "screens/about_layer.h"

namespace {

// The pointers these helpers return are borrowed: the tree owns the nodes, so a test that reads
// one after its removal has to hold a reference of its own.
class AboutLayerTest : public GameTest {
protected:
    // In the main menu's place, as a screen that opened it would put it.
    AboutLayer* open(int w = 480, int h = 800) {
        bootToMenu(w, h);
        root()->removeAllChildren(true);
        AboutLayer* page = AboutLayer::initAboutLayer();
        root()->addChild(page);
        return page;
    }
    // The credit pictures on the page now.
    static std::vector<eng::Sprite*> credits(AboutLayer* page) {
        std::vector<eng::Sprite*> out;
        for (eng::Node* c : page->getChildren()) {
            // rfind with position 0 can match only at the start, so this is a prefix test. The
            // slash matters: the background, credits_bg.png, is left out. The cast is unchecked
            // and relies on nodes with such pictures being sprites.
            if (c->imageName().rfind("credits/", 0) == 0) out.push_back(static_cast<eng::Sprite*>(c));
        }
        return out;
    }
    // Null when the picture has not come yet or has already left, so tests that go on to read it
    // assert first.
    static eng::Sprite* credit(AboutLayer* page, const std::string& name) {
        for (eng::Sprite* s : credits(page)) {
            if (s->imageName() == name) return s;
        }
        return nullptr;
    }
};

TEST_F(AboutLayerTest, TheAtlasWithTheCreditsIsLoadedAtBoot) {
    bootToMenu();
    // The page draws from this shared cache; with the cache emptied it shows no pictures at all,
    // as a later test checks.
    for (const char* name : {"credits/credits_01.png", "credits/credits_09.png", "credits/credits_17.png"}) {
        EXPECT_TRUE(eng::SpriteFrameCache::get()->hasFrame(name)) << name;
    }
}

TEST_F(AboutLayerTest, PageAndBackButtonStayPutWhileCreditsTakeTheMargin) {
    struct Case {
        int frameHeight;
        float topMargin;
    };
    // The margin is half the height beyond 800: (854 - 800) / 2 = 27. The background centre moves
    // with the height, from 400 to 427, while the button keeps its distance from the bottom.
    for (const Case c : {Case{800, 0}, Case{854, 27}}) {
        SCOPED_TRACE(c.frameHeight);
        AboutLayer* page = open(480, c.frameHeight);
        EXPECT_EQ(page->creditIndex, 1);
        EXPECT_EQ(page->topMargin, c.topMargin);
        EXPECT_EQ(page->background->imageName(), "credits_bg.png");
        EXPECT_EQ(page->background->getPosition(), eng::Vec2(240, float(c.frameHeight) / 2));
        eng::Node* back = page->getChildByTag(AboutLayer::kBackMenuTag);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getPosition(), eng::Vec2(78, 69));
        EXPECT_TRUE(page->isBackKeyEnabled());

        // Stops on the very frame that adds the first picture, before it has begun to rise, so its
        // position is still the starting one.
        frames(60);
        eng::Sprite* first = credit(page, "credits/credits_01.png");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->getPosition(), eng::Vec2(240, 140 + c.topMargin));
        // Frame 60 plus 960 more is frame 1020, the one that adds picture 17.
        frames(16 * 60);
        eng::Sprite* last = credit(page, "credits/credits_17.png");
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->getPosition(), eng::Vec2(240, 275 + c.topMargin));
    }
}

TEST_F(AboutLayerTest, EachStepShowsItsPictureWithItsScaleAndPlace) {
    AboutLayer* page = open();
    struct Seen {
        std::string name;
        int frame;
        eng::Vec2 position, anchor;
        float scaleY;
        int opacity;
    };
    // Each picture as it is on the frame it was added, before its actions take a step.
    std::vector<Seen> seen;
    for (int frame = 1; frame <= 17 * 60; ++frame) {
        // One frame at a time, because a longer stride would catch a picture after its actions had
        // already moved it or faded it in.
        frames(1);
        for (eng::Sprite* s : credits(page)) {
            const std::string name = s->imageName();
            // Only the first sighting of a name is kept, since a picture stays on the page for
            // many frames and later values would be mid-animation.
            if (std::none_of(seen.begin(), seen.end(), [&](const Seen& x) { return x.name == name; })) {
                seen.push_back({name, frame, s->getPosition(), s->getAnchorPoint(), s->getScaleY(), s->getOpacity()});
            }
        }
    }
    ASSERT_EQ(seen.size(), 17u);
    for (size_t i = 0; i < seen.size(); ++i) {
        char name[64];
        // i counts from 0 and the pictures from 1, padded to two digits: i = 8 gives credits_09, i
        // = 9 gives credits_10.
        std::snprintf(name, sizeof name, "credits/credits_%02zu.png", i + 1);
        SCOPED_TRACE(name);
        // Pictures 1 to 15 start at 140, picture 16 at 160 and picture 17 at 275.
        const float startY = i < 15 ? 140 : i == 15 ? 160 : 275;
        EXPECT_EQ(seen[i].name, name);
        EXPECT_EQ(seen[i].frame, int(i + 1) * 60);  // one a second
        EXPECT_EQ(seen[i].position, eng::Vec2(240, startY));
        EXPECT_EQ(seen[i].anchor, eng::Vec2(0.5f, 0));
        EXPECT_FLOAT_EQ(seen[i].scaleY, i == 16 ? 1.0f : 1.3f);
        EXPECT_EQ(seen[i].opacity, 0);
    }
    EXPECT_EQ(seen[8].name, "credits/credits_09.png");
    EXPECT_EQ(seen[9].name, "credits/credits_10.png");
    // Seventeen steps have taken the index from 1 to 18, so the next step is the one that starts a
    // restart instead of showing a picture.
    EXPECT_EQ(page->creditIndex, AboutLayer::kRestartStep);
}

TEST_F(AboutLayerTest, TheFirstPictureComesAfterASecondAndShowsFullyASecondLater) {
    AboutLayer* page = open();
    frames(59);
    EXPECT_TRUE(credits(page).empty());
    frames(1);
    eng::Sprite* first = credit(page, "credits/credits_01.png");
    ASSERT_NE(first, nullptr);
    // The last step below reads the picture after the page has dropped it, so the test needs its
    // own reference.
    eng::RefGuard keep(first);
    EXPECT_EQ(first->getOpacity(), 0);
    frames(59);
    EXPECT_LT(first->getOpacity(), 255);
    frames(1);
    EXPECT_EQ(first->getOpacity(), 255);
    // It rises 135 points every 2 s; it fades out over the second before its last one, so
    // it is gone 1 s before its 6 s end, and then it leaves the page.
    struct Step {
        int frames;
        float y;
        int opacity;
        bool onPage;
    };
    // The frame counts add up, starting from one second after the picture came. The third row is
    // at 1 + 1 + 2 + 0.5 = 4.5 s of its life: 140 + 4.5 * 67.5 = 443.75, and halfway through the
    // fade, 255 / 2 gives about 127.
    const Step steps[] = {{60, 275, 255, true},
                          {120, 410, 255, true},
                          {30, 443.75f, 127, true},
                          {30, 477.5f, 0, true},
                          {60, 545, 0, false}};
    for (const Step& st : steps) {
        frames(st.frames);
        SCOPED_TRACE(runtime->gameTime());
        EXPECT_FLOAT_EQ(first->getPositionY(), st.y);
        EXPECT_NEAR(first->getOpacity(), st.opacity, 1);
        EXPECT_EQ(first->getParent() == page, st.onPage);
    }
}

TEST_F(AboutLayerTest, TheLastPicturesStayInPlace) {
    AboutLayer* page = open();
    // Picture 16 is added on this frame, so the steps below count from the start of its life.
    frames(16 * 60);
    eng::Sprite* sixteen = credit(page, "credits/credits_16.png");
    ASSERT_NE(sixteen, nullptr);
    eng::RefGuard keep(sixteen);
    struct Step {
        int frames;
        int opacity;
        bool onPage;
    };
    // Fades in over 1 s, shows until 4 s, fades out by 5 s.
    const Step steps[] = {{60, 255, true}, {180, 255, true}, {30, 127, true}, {30, 0, false}};
    for (const Step& st : steps) {
        frames(st.frames);
        SCOPED_TRACE(runtime->gameTime());
        EXPECT_EQ(sixteen->getPositionY(), 160);
        EXPECT_NEAR(sixteen->getOpacity(), st.opacity, 1);
        EXPECT_EQ(sixteen->getParent() == page, st.onPage);
    }
    // Picture 17 came a second after 16 and is 4 s old here, so it is still on the page.
    eng::Sprite* seventeen = credit(page, "credits/credits_17.png");
    ASSERT_NE(seventeen, nullptr);
    EXPECT_EQ(seventeen->getPositionY(), 275);
}

TEST_F(AboutLayerTest, TheRollRestartsFromTheFirstPicture) {
    AboutLayer* page = open();
    // The index each time it changes, with the frame it changed at.
    std::vector<std::pair<int, int>> changes;
    int last = page->creditIndex;
    for (int frame = 1; frame <= 24 * 60; ++frame) {
        frames(1);
        // The assignment inside the braces records the new index and also makes it the value the
        // next frame is compared with.
        if (page->creditIndex != last) changes.push_back({frame, last = page->creditIndex});
    }
    std::vector<std::pair<int, int>> expected;
    // Step i - 1 leaves the index at i: 2 at frame 60, up to 18 at frame 1020. It then rests at 18
    // until second 21, so no entries fall between.
    for (int i = 2; i <= 18; ++i) expected.push_back({(i - 1) * 60, i});
    // The restarts started at seconds 18, 19 and 20 fire 3 s later; the last one also finds
    // the roll's step of that second, which shows the first picture again.
    expected.push_back({21 * 60, 19});
    expected.push_back({22 * 60, 20});
    expected.push_back({23 * 60, 2});
    expected.push_back({24 * 60, 3});
    EXPECT_EQ(changes, expected);
    EXPECT_NE(credit(page, "credits/credits_01.png"), nullptr);
    EXPECT_NE(credit(page, "credits/credits_02.png"), nullptr);
}

TEST_F(AboutLayerTest, AMissingFrameShowsNothingAndTheRollGoesOn) {
    AboutLayer* page = open();
    // Emptied after the page is built, so the lookups that fail are those of the roll's own steps.
    eng::SpriteFrameCache::get()->removeAll();
    advance(3.0);
    frames(1);
    EXPECT_TRUE(credits(page).empty());
    // Three steps ran and moved the index from 1 to 4, though none of them had a picture to add.
    EXPECT_EQ(page->creditIndex, 4);
}

TEST_F(AboutLayerTest, BackAtAnyMomentStopsTheRollAndShowsTheMenu) {
    // The moments differ in what is pending: before any picture, with one on the page, with
    // several, and at 19.5 s with the restarts from seconds 18 and 19 still waiting to fire.
    for (double at : {0.0, 1.5, 9.0, 19.5}) {
        for (bool key : {true, false}) {
            SCOPED_TRACE(std::to_string(at) + (key ? " back key" : " back button"));
            AboutLayer* page = open();
            // Going back takes the page out of the tree, and the checks below still read it.
            eng::RefGuard keep(page);
            advance(at);
            const size_t clicks = runtime->audio().effectPlays("Sounds/MATCH 3 BUTTON.mp3");
            if (key) {
                EXPECT_TRUE(runtime->backKey());
            } else {
                // The back button's position, which does not change with the screen height.
                runtime->tap({78, 69});
            }
            frames(1);
            EXPECT_EQ(screens(), "MenuLayer");
            EXPECT_EQ(page->getParent(), nullptr);
            EXPECT_EQ(runtime->audio().effectPlays("Sounds/MATCH 3 BUTTON.mp3"), clicks + 1);
            const int index = page->creditIndex;
            EXPECT_FALSE(page->isScheduled("CreditDisplay"));
            EXPECT_EQ(page->getNumberOfRunningActions(), 0u);
            // Longer than the 3 s a restart waits, so a restart that survived the exit would show
            // as a changed index.
            advance(5.0);
            EXPECT_EQ(page->creditIndex, index);
        }
    }
}

}  // namespace
