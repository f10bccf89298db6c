/*
 * Plays sprite-frame animations on the root layer and steps the host frame by frame to see which
 * picture shows and when the layer goes away. The atlases must be loaded before an animation is
 * created, which the setup does. A repeat of 0 runs until it is released, while a positive repeat
 * ends by itself. The frame counts rest on the host's step of a sixtieth of a second, so a delay
 * of 0.1 s is 6 frames.
 */
#include <string>
#include <vector>

#include "eng/sprite.h"
#include "eng/sprite_frame.h"
#include "game_fixture.h"
#include "ui/k4_animation.h"

namespace {

class K4AnimationTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        boot();  // the root layer loads the effect atlases
        eng::SpriteFrameCache::get()->addSpriteFramesWithFile("Loading.plist");
        frames(2);  // past the boot sequence's first picture
    }
    // The new layer has no owner until addChild, and would be freed at the end of the frame
    // without it.
    k4Animation* play(const char* prefix, int frameCount, float delay, int repeat) {
        k4Animation* a = k4Animation::initK4Animation();
        a->createAnimation(prefix, frameCount, delay, repeat);
        root()->addChild(a);
        return a;
    }
};

TEST_F(K4AnimationTest, FramesAreNumberedWithTwoDigitsFromOneAndLoopForEver) {
    k4Animation* a = play("Loading_00", 18, 0.1f, 0);
    ASSERT_NE(a->sprite, nullptr);
    EXPECT_EQ(a->getChildByTag(k4Animation::kSpriteTag), a->sprite);
    std::vector<std::string> shown = {a->sprite->imageName()};
    // 18 pictures of 6 frames each make one full pass. Only changes are noted, so the list holds
    // the first picture and 18 changes, the last one back to picture 1.
    for (int i = 0; i < 18 * 6; ++i) {
        frames(1);
        if (a->sprite->imageName() != shown.back()) shown.push_back(a->sprite->imageName());
    }
    ASSERT_EQ(shown.size(), 19u);
    EXPECT_EQ(shown[8], "Loading_0009.png");
    EXPECT_EQ(shown[9], "Loading_0010.png");
    EXPECT_EQ(shown[17], "Loading_0018.png");
    EXPECT_EQ(shown[18], "Loading_0001.png");
    EXPECT_EQ(a->getParent(), root());
}

TEST_F(K4AnimationTest, AFiniteRunLeavesItsParentWhenItsLastPassEnds) {
    struct Case {
        const char* prefix;
        int frameCount;
        float delay;
        int repeat;
        int lastFrame;
    };
    // lastFrame is the frame in which the layer leaves: 0.33 s is 19.8 steps, so the 20th. In the
    // last case the 6 pictures found take 0.30 s, 18 steps; all 8 would take 24.
    const Case cases[] = {
        {"greenBombBlast", 11, 0.03f, 1, 20},     // 0.33 s
        {"greenBombBlast", 11, 0.03f, 2, 40},     // 0.66 s
        {"Effect/effect0100", 12, 0.03f, 1, 22},  // 0.36 s
        {"Loading_00", 1, 0.1f, 1, 6},            // one frame for one delay
        {"greenBSpar", 8, 0.05f, 1, 18},          // frames 7 and 8 are not in the atlas: skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + " x" + std::to_string(c.repeat));
        const size_t before = eng::Node::liveNodes();
        k4Animation* a = play(c.prefix, c.frameCount, c.delay, c.repeat);
        // Keeps the layer alive after its parent lets go, so that it can still be examined.
        eng::RefGuard keep(a);
        frames(c.lastFrame - 1);
        EXPECT_EQ(a->getParent(), root());
        EXPECT_NE(a->sprite, nullptr);
        frames(1);
        EXPECT_EQ(a->getParent(), nullptr);
        EXPECT_EQ(a->sprite, nullptr);
        a->releaseAnimation();  // a second release changes nothing
        EXPECT_EQ(a->getParent(), nullptr);
        frames(1);
        EXPECT_EQ(eng::Node::liveNodes(), before + 2);  // only the guarded layer and its sprite
    }
}

TEST_F(K4AnimationTest, FrameOneOfAPrefixIsShownFirst) {
    k4Animation* a = play("Loading_00", 1, 0.1f, 0);
    EXPECT_EQ(a->sprite->imageName(), "Loading_0001.png");
    frames(30);
    EXPECT_EQ(a->sprite->imageName(), "Loading_0001.png");
}

TEST_F(K4AnimationTest, ReleaseTakesAForEverRunAwayOnceOnly) {
    k4Animation* a = play("greenBSpar", 6, 0.03f, 0);
    eng::RefGuard keep(a);
    a->setAnimPosition(12, 34);
    EXPECT_EQ(a->sprite->getPosition(), eng::Vec2(12, 34));
    a->releaseAnimation();
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(a->sprite, nullptr);
    // Once the sprite is gone a release does nothing, wherever the layer is.
    root()->addChild(a);
    a->releaseAnimation();
    EXPECT_EQ(a->getParent(), root());
    a->setAnimPosition(1, 1);
    frames(2);
}

TEST_F(K4AnimationTest, MissingFramesNeverCrashAndAFiniteRunStillEnds) {
    k4Animation* forever = play("noSuchEffect", 6, 0.1f, 0);
    ASSERT_NE(forever->sprite, nullptr);
    EXPECT_EQ(forever->sprite->getContentSize(), eng::Size());
    k4Animation* once = play("noSuchEffect", 6, 0.1f, 1);
    eng::RefGuard keep(once);
    // With no pictures found the run has no length: it is over within 3 frames, not the 36 that
    // six delays would take.
    frames(3);
    EXPECT_EQ(forever->getParent(), root());
    EXPECT_EQ(once->getParent(), nullptr);
}

TEST_F(K4AnimationTest, ALayerNobodyAddsIsFreedAtTheEndOfTheFrame) {
    // Lets anything still waiting to be freed go first, so the count is steady.
    frames(1);
    const size_t before = eng::Node::liveNodes();
    k4Animation::initK4Animation()->createAnimation("greenBSpar", 6, 0.03f, 0);
    EXPECT_EQ(eng::Node::liveNodes(), before + 2);
    frames(1);
    EXPECT_EQ(eng::Node::liveNodes(), before);
}

}  // namespace
