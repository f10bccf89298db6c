/*
 * Takes a bar-type progress timer from the percentage put in to the quad that comes out of a drawn
 * frame. The fixture's bar() sets the content scale, wraps a 200x40 picture in a timer and hangs
 * it in the scene. Tests then set midpoint, change rate and percentage and read back the render
 * list from drawn(). World rectangles are checked in points and texture coordinates as fractions
 * of the picture, so one table of fractions serves at both scales.
 */
#include <cmath>
#include <limits>

#include "eng/progress_timer.h"
#include "eng/sprite.h"
#include "media_fixture.h"

namespace {

class ProgressTimerTest : public MediaTest {
protected:
    eng::ProgressTimer* bar(float scale = 1) {
        // Set before the texture and sprite are made, so that both are measured at this scale: at
        // 2.25 the bar is about 88.9 x 17.8 points.
        director()->setContentScaleFactor(scale);
        // 200x40 pixels: 200/scale x 40/scale points.
        eng::Texture* tex = eng::TextureCache::get()->addImageData("bar", solid(200, 40));
        eng::ProgressTimer* p = eng::ProgressTimer::create(eng::Sprite::createWithTexture(tex));
        p->setType(eng::ProgressTimer::Type::Bar);
        // With the anchor at the lower left, the position is the bar's own corner and expected
        // rectangles start at exactly (10, 20).
        p->setAnchorPoint({0, 0});
        p->setPosition(10, 20);
        scene->addChild(p);
        return p;
    }
};

TEST_F(ProgressTimerTest, PercentageIsClampedToZeroToHundred) {
    const float inf = std::numeric_limits<float>::infinity();
    // NAN compares false with everything, so a clamp made of plain comparisons could let it
    // through; its row pins it to 0.
    const struct {
        float in, out;
    } cases[] = {{-5, 0}, {0, 0}, {42.5f, 42.5f}, {100, 100}, {250, 100}, {NAN, 0}, {inf, 100}, {-inf, 0}};
    eng::ProgressTimer* p = bar();
    for (const auto& c : cases) {
        p->setPercentage(c.in);
        EXPECT_EQ(p->getPercentage(), c.out) << c.in;
    }
}

TEST_F(ProgressTimerTest, OnlyTheFilledPartIsDrawn) {
    const struct {
        const char* name;
        eng::Vec2 midpoint, rate;
        float percent;
        eng::Rect world;  // in units of the picture: x of 200, y of 40, from its lower left
        // v runs down while world y runs up: 30% from the bottom covers y 0 to 0.3 but v 0.7 to 1.
        // At 50% with rate (1, 1) both sides are halved about the centre, which leaves 0.25 to
        // 0.75 on each axis.
        float u0, v0, u1, v1;
    } cases[] = {
        {"from the left", {0, 0.5f}, {1, 0}, 25, {0, 0, 0.25f, 1}, 0, 0, 0.25f, 1},
        {"from the right", {1, 0.5f}, {1, 0}, 25, {0.75f, 0, 0.25f, 1}, 0.75f, 0, 1, 1},
        {"from the bottom", {0, 0}, {0, 1}, 30, {0, 0, 1, 0.3f}, 0, 0.7f, 1, 1},
        {"from the centre both ways", {0.5f, 0.5f}, {1, 1}, 50, {0.25f, 0.25f, 0.5f, 0.5f}, 0.25f, 0.25f, 0.75f, 0.75f},
        {"full", {0, 0.5f}, {1, 0}, 100, {0, 0, 1, 1}, 0, 0, 1, 1},
    };
    for (float scale : {1.0f, 2.25f}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
            // Bars are not removed between cases, so without a fresh start the count of one quad
            // below would fail.
            restart(480, 800);
            eng::ProgressTimer* p = bar(scale);
            p->setMidpoint(c.midpoint);
            p->setBarChangeRate(c.rate);
            p->setPercentage(c.percent);
            const eng::RenderList& list = drawn();
            ASSERT_EQ(list.quads().size(), 1u);
            const eng::RenderQuad& q = list.quads()[0];
            const float w = 200 / scale, h = 40 / scale;
            // For "from the right" at scale 1 this is 10 + 0.75 * 200 = 160, with a width of 50.
            EXPECT_NEAR(q.world.minX(), 10 + c.world.minX() * w, 1e-3);
            EXPECT_NEAR(q.world.minY(), 20 + c.world.minY() * h, 1e-3);
            EXPECT_NEAR(q.world.size.width, c.world.size.width * w, 1e-3);
            EXPECT_NEAR(q.world.size.height, c.world.size.height * h, 1e-3);
            EXPECT_NEAR(q.v[2].u, c.u0, 1e-5);  // top-left corner
            EXPECT_NEAR(q.v[2].v, c.v0, 1e-5);
            EXPECT_NEAR(q.v[1].u, c.u1, 1e-5);  // bottom-right corner
            EXPECT_NEAR(q.v[1].v, c.v1, 1e-5);
            EXPECT_EQ(q.node, p);
        }
    }
}

TEST_F(ProgressTimerTest, EmptyBarDrawsNothing) {
    eng::ProgressTimer* p = bar();
    p->setMidpoint({0, 0.5f});
    p->setBarChangeRate({1, 0});
    p->setPercentage(0);
    // An empty bar gives no quad at all, not one of zero width, and the same node draws again once
    // it is filled.
    EXPECT_TRUE(drawn().quads().empty());
    p->setPercentage(100);
    EXPECT_EQ(drawn().quads().size(), 1u);
}

TEST_F(ProgressTimerTest, ColourAndOpacityReachTheQuadAndSizeFollowsThePicture) {
    eng::ProgressTimer* p = bar();
    EXPECT_EQ(p->getContentSize(), eng::Size(200, 40));
    EXPECT_EQ(p->imageName(), "bar");
    p->setPercentage(60);
    p->setColor({255, 0, 0});
    p->setOpacity(0);
    // Opacity 0 drops the quad even though the bar is 60% filled.
    EXPECT_TRUE(drawn().quads().empty());
    p->setOpacity(255);
    const eng::RenderVertex& v = drawn().quads().at(0).v[0];
    EXPECT_EQ(eng::Color4B(v.r, v.g, v.b, v.a), eng::Color4B(255, 0, 0, 255));
}

TEST_F(ProgressTimerTest, WithoutASpriteNothingIsDrawn) {
    eng::ProgressTimer* p = eng::ProgressTimer::create(nullptr);
    ASSERT_NE(p, nullptr);
    p->setPercentage(50);
    scene->addChild(p);
    EXPECT_TRUE(drawn().quads().empty());
    EXPECT_EQ(p->imageName(), "");
}

}  // namespace
