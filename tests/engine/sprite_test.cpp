/*
 * Follows sprites from their source, whether texture, frame, file or name, to the quad they draw:
 * its size, texture coordinates, colour and the picture name it reports. Sizes come out in points,
 * which are pixels divided by the content scale, while texture coordinates are fractions of the
 * texture. Pictures read from a file may share a page with others, whereas the ones added from
 * memory here span their texture from 0 to 1. quadOf() picks a node's quad out of a frame and
 * expectUV() compares two opposite corners of it. The last test steps an animation and records the
 * names that show.
 */
#include <cmath>

#include <string>
#include <string_view>
#include <vector>

#include "eng/actions.h"
#include "eng/sprite.h"
#include "eng/sprite_frame.h"
#include "media_fixture.h"

namespace {

class SpriteTest : public MediaTest {};

// Returns the first quad drawn by the node, or null if it drew none. The pointer leads into the
// list, so it is good only as long as the list is unchanged.
const eng::RenderQuad* quadOf(const eng::RenderList& list, const eng::Node* n) {
    for (const eng::RenderQuad& q : list.quads()) {
        if (q.node == n) return &q;
    }
    return nullptr;
}

// Corners are bottom-left, bottom-right, top-left, top-right.
void expectUV(const eng::RenderQuad& q, float u0, float v0, float u1, float v1) {
    // Two opposite corners fix an upright rectangle: v[2] is the top left with the smaller u and
    // v, v[1] the bottom right with the larger ones.
    EXPECT_NEAR(q.v[2].u, u0, 1e-5);
    EXPECT_NEAR(q.v[2].v, v0, 1e-5);
    EXPECT_NEAR(q.v[1].u, u1, 1e-5);
    EXPECT_NEAR(q.v[1].v, v1, 1e-5);
}

TEST_F(SpriteTest, ContentSizeIsPixelsOverContentScale) {
    for (float scale : {0.6667f, 1.0f, 1.6667f, 2.25f}) {
        SCOPED_TRACE(scale);
        restart(480, 800);
        // Set before the texture is added, because its size in points depends on it: 90 pixels are
        // 40 points at 2.25 and about 135 at 0.6667.
        director()->setContentScaleFactor(scale);
        eng::Texture* tex = eng::TextureCache::get()->addImageData("pic", solid(90, 60));
        ASSERT_NE(tex, nullptr);
        EXPECT_FLOAT_EQ(tex->contentSize().width, 90 / scale);
        EXPECT_FLOAT_EQ(tex->contentSize().height, 60 / scale);

        eng::Sprite* whole = eng::Sprite::createWithTexture(tex);
        whole->setPosition(200, 300);
        scene->addChild(whole);
        // A frame 30x40 pixels at (10, 20) of the same texture.
        eng::SpriteFrame* frame = eng::SpriteFrame::create(tex, eng::Rect(10, 20, 30, 40));
        // The frame's rectangle is in pixels at any scale, so only its size in points changes with
        // the scale, not the part of the texture it shows.
        eng::Sprite* part = eng::Sprite::createWithSpriteFrame(frame);
        part->setPosition(100, 100);
        scene->addChild(part);
        EXPECT_FLOAT_EQ(whole->getContentSize().width, 90 / scale);
        EXPECT_FLOAT_EQ(part->getContentSize().height, 40 / scale);

        const eng::RenderList& list = drawn();
        const eng::RenderQuad* qw = quadOf(list, whole);
        const eng::RenderQuad* qp = quadOf(list, part);
        ASSERT_TRUE(qw && qp);
        EXPECT_NEAR(qw->world.size.width, 90 / scale, 1e-3);
        EXPECT_NEAR(qw->world.midX(), 200, 1e-3);
        expectUV(*qw, 0, 0, 1, 1);
        EXPECT_NEAR(qp->world.size.width, 30 / scale, 1e-3);
        EXPECT_NEAR(qp->world.size.height, 40 / scale, 1e-3);
        // The frame runs from x 10 to 40 of 90 and from y 20 to 60 of 60, which puts its lower
        // edge at exactly 1.
        expectUV(*qp, 10.0f / 90, 20.0f / 60, 40.0f / 90, 1);
    }
}

TEST_F(SpriteTest, FromFileAndFromFrameName) {
    writePng("tile.png", solid(20, 10, 255, 0, 0));
    eng::Texture* sheet = eng::TextureCache::get()->addImageData("sheet", solid(64, 64));
    // Has to be registered before a sprite can be made from the name.
    eng::SpriteFrameCache::get()->addSpriteFrame(eng::SpriteFrame::create(sheet, eng::Rect(32, 0, 16, 8)),
                                                 "tile_frame");

    eng::Sprite* fromFile = eng::Sprite::create("tile.png");
    eng::Sprite* fromFrame = eng::Sprite::createWithSpriteFrameName("tile_frame");
    scene->addChild(fromFile);
    scene->addChild(fromFrame);
    EXPECT_EQ(fromFile->imageName(), "tile.png");
    EXPECT_EQ(fromFrame->imageName(), "tile_frame");
    // This is the size of the picture itself and not of the page it was packed into.
    EXPECT_EQ(fromFile->getContentSize(), eng::Size(20, 10));
    EXPECT_EQ(fromFrame->getContentSize(), eng::Size(16, 8));

    const eng::RenderList& list = drawn();
    const eng::RenderQuad* qf = quadOf(list, fromFile);
    const eng::RenderQuad* qr = quadOf(list, fromFrame);
    ASSERT_TRUE(qf && qr);
    const eng::Texture* tile = eng::TextureCache::get()->textureForKey("tile.png");
    EXPECT_EQ(qf->texture, tile->id());
    EXPECT_EQ(qr->texture, sheet->id());
    // A small picture from a file lies in a shared page.
    const eng::Rect& uv = tile->uvRect();
    // The place in the page is up to the packer, so the expected coordinates are taken from the
    // texture instead of being written out.
    expectUV(*qf, uv.minX(), uv.minY(), uv.maxX(), uv.maxY());
    // The frame covers x 32 to 48 and y 0 to 8 of a 64x64 sheet, hence 0.5 to 0.75 and 0 to 0.125.
    expectUV(*qr, 0.5f, 0, 0.75f, 0.125f);
}

TEST_F(SpriteTest, MissingPicturesGiveEmptySprites) {
    eng::Sprite* noFile = eng::Sprite::create("nowhere.png");
    eng::Sprite* noFrame = eng::Sprite::createWithSpriteFrameName("no_frame");
    // A missing picture still gives a sprite that can join the scene. Callers get no null, so they
    // have to look at the texture to notice.
    ASSERT_TRUE(noFile && noFrame);
    scene->addChild(noFile);
    scene->addChild(noFrame);
    EXPECT_EQ(noFile->getContentSize(), eng::Size());
    EXPECT_EQ(noFile->getTexture(), nullptr);
    EXPECT_TRUE(drawn().quads().empty());
}

TEST_F(SpriteTest, TextureRectLargerThanTheTextureStretchesTheEdges) {
    for (float scale : {1.0f, 2.25f}) {
        SCOPED_TRACE(scale);
        restart(480, 800);
        director()->setContentScaleFactor(scale);
        eng::Texture* tex = eng::TextureCache::get()->addImageData("dot", solid(4, 4));
        eng::Sprite* backdrop = eng::Sprite::createWithTexture(tex);
        // The rectangle is in points here, unlike a frame's, and it also becomes the content size.
        backdrop->setTextureRect(eng::Rect(0, 0, 480, 800));
        backdrop->setAnchorPoint({0, 0});
        scene->addChild(backdrop);
        EXPECT_EQ(backdrop->getContentSize(), eng::Size(480, 800));
        const eng::RenderQuad* q = quadOf(drawn(), backdrop);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->world, eng::Rect(0, 0, 480, 800));
        // Points are turned back into pixels and divided by the 4-pixel texture: at scale 2.25 u
        // reaches 480 * 2.25 / 4 = 270 and v reaches 450. Values past 1 are passed on as they are
        // and not cut off.
        expectUV(*q, 0, 0, 480 * scale / 4, 800 * scale / 4);
    }
}

TEST_F(SpriteTest, TintAndOpacityArePremultipliedIntoTheVertexColours) {
    const struct {
        eng::Color3B color;
        uint8_t opacity;
    } cases[] = {
        {{255, 255, 255}, 255},
        {{255, 168, 0}, 255},
        {{255, 128, 0}, 128},
        {{10, 200, 90}, 1},
    };
    eng::Texture* tex = eng::TextureCache::get()->addImageData("white", solid(8, 8));
    for (const auto& c : cases) {
        eng::Sprite* s = eng::Sprite::createWithTexture(tex);
        s->setColor(c.color);
        s->setOpacity(c.opacity);
        scene->addChild(s);
        const eng::RenderQuad* q = quadOf(drawn(), s);
        ASSERT_NE(q, nullptr);
        // Scales a channel by opacity and rounds: 128 at opacity 128 gives 64.25, so 64, and 200
        // at opacity 1 gives 0.78, so 1.
        auto mul = [&](uint8_t v) { return long(std::lround(v * c.opacity / 255.0)); };
        for (const eng::RenderVertex& v : q->v) {
            // A difference of 1 is allowed because the rounding may be done another way; alpha is
            // the opacity itself and must match exactly.
            EXPECT_NEAR(v.r, mul(c.color.r), 1);
            EXPECT_NEAR(v.g, mul(c.color.g), 1);
            EXPECT_NEAR(v.b, mul(c.color.b), 1);
            EXPECT_EQ(v.a, c.opacity);
        }
        s->removeFromParent();
    }
}

// The name a sprite shows is its picture's or frame's, whatever it was made from and
// whatever its texture becomes; a missing one keeps the name it was asked for.
TEST_F(SpriteTest, TheNameShownFollowsThePictureAndSurvivesItsTexture) {
    writePng("dot.png", solid(4, 4, 0, 255, 0));
    eng::Texture* sheet = eng::TextureCache::get()->addImageData("sheet", solid(64, 64));
    eng::SpriteFrameCache::get()->addSpriteFrame(eng::SpriteFrame::create(sheet, eng::Rect(0, 0, 8, 8)), "f8");
    const std::string asked = std::string("dot") + ".png";  // a name in a buffer of its own
    eng::Sprite* s = eng::Sprite::create(std::string_view(asked));
    scene->addChild(s);
    EXPECT_EQ(s->imageName(), "dot.png");
    // Drawn past its edges: a copy of its own, under the same name.
    s->setTextureRect(eng::Rect(0, 0, 200, 200));
    // Inside a shared page, coordinates beyond the picture's edge would land on its neighbours, so
    // stretching needs an unpacked texture.
    EXPECT_FALSE(s->getTexture()->isPacked());
    EXPECT_EQ(s->imageName(), "dot.png");
    s->setDisplayFrame(eng::SpriteFrameCache::get()->spriteFrameByName("f8"));
    EXPECT_EQ(s->imageName(), "f8");
    // A failed init returns false but still takes over the requested name, so the old frame's name
    // is gone.
    EXPECT_FALSE(s->initWithSpriteFrameName("nothing_here"));
    EXPECT_EQ(s->imageName(), "nothing_here");
    EXPECT_FALSE(s->initWithFile("nowhere.png"));
    EXPECT_EQ(s->imageName(), "nowhere.png");
    // The same sprite can be set up again after failures, and the name follows the picture that
    // was found.
    EXPECT_TRUE(s->initWithFile("dot.png"));
    EXPECT_EQ(s->imageName(), "dot.png");
    s->setTextureRect(eng::Rect(0, 0, 2, 2));
    // Drops the cache's entry while the sprite is still in the scene. The frame after it lets the
    // engine draw once without that entry before the name is read again.
    eng::TextureCache::get()->removeTexture(eng::TextureCache::get()->textureForKey("dot.png"));
    frames(1);
    EXPECT_EQ(s->imageName(), "dot.png");
}

// Frames of an animation, in place or past the place kept for them, and the frames a cache
// lacks: each frame shown is one of those given, in their order, each for its delay.
TEST_F(SpriteTest, AnAnimationShowsEachFrameItHoldsInTurn) {
    eng::Texture* sheet = eng::TextureCache::get()->addImageData("sheet", solid(64, 64));
    eng::SpriteFrameCache* cache = eng::SpriteFrameCache::get();
    for (int i = 0; i < 40; ++i) {
        // Lays the 8x8 cells out in rows of eight: number 39 is column 7, row 4, at (56, 32).
        cache->addSpriteFrame(eng::SpriteFrame::create(sheet, eng::Rect(float(i % 8) * 8, float(i / 8) * 8, 8, 8)),
                              "a" + std::to_string(i));
    }
    for (int count : {3, 24, 25, 40}) {
        SCOPED_TRACE(count);
        eng::Animation* a = eng::Animation::create(0.05f);
        std::vector<std::string> want;
        for (int i = 0; i < count; ++i) {
            a->addFrame(cache->spriteFrameByName("a" + std::to_string(i)));
            want.push_back("a" + std::to_string(i));
            if (i % 5 == 4) a->addFrame(nullptr);  // a frame the cache lacked: left out
        }
        // A null follows every fifth frame, so for 24 there are 4 nulls among the calls and the
        // size must still be 24.
        ASSERT_EQ(a->frames().size(), size_t(count));
        // The delay is passed as a float, so the expected value widens 0.05f too; the double 0.05
        // is a slightly different number.
        EXPECT_DOUBLE_EQ(a->duration(), double(0.05f) * count);
        // Starts on the last cached frame, so if the animation were late in showing a0, the name
        // a39 would head the list and the comparison would fail.
        eng::Sprite* s = eng::Sprite::createWithSpriteFrame(cache->spriteFrameByName("a39"));
        scene->addChild(s);
        s->runAction(eng::Animate::create(a));
        std::vector<std::string> shown;
        // A delay of 0.05 s is three frames, so 3 * count covers the animation. The three extra
        // frames show that the last picture stays and nothing starts over.
        for (int f = 0; f < 3 * count + 3; ++f) {
            frames(1);
            // A name is noted when it changes, so the list holds the order of the pictures and not
            // how many frames each one stayed.
            if (shown.empty() || shown.back() != s->imageName()) shown.push_back(s->imageName());
        }
        EXPECT_EQ(shown, want);
        scene->removeChild(s, true);
    }
}

}  // namespace
