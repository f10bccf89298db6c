/*
 * Checks how visited nodes become quads, and how quads are gathered into batches and clips. Some
 * tests build a tree under the scene and read the list from drawn(); others fill a RenderList by
 * hand, so that nothing but the calls shown can affect it. Tags identify the sprites, and order()
 * joins them into one string that shows the drawing order. Two equal pictures under different keys
 * serve as two textures, so a batch break between them comes from texture identity and not from
 * content.
 */
#include <string>
#include <vector>

#include "eng/sprite.h"
#include "media_fixture.h"

namespace {

class RenderListTest : public MediaTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, because the lines after it already use the texture
        // cache.
        MediaTest::SetUp();
        a = eng::TextureCache::get()->addImageData("a", solid(8, 8));
        b = eng::TextureCache::get()->addImageData("b", solid(8, 8));
    }
    eng::Sprite* sprite(eng::Texture* t, int tag, eng::Node* parent, int z = 0) {
        eng::Sprite* s = eng::Sprite::createWithTexture(t);
        parent->addChild(s, z, tag);
        return s;
    }
    // The tags of the nodes that drew, in drawing order.
    static std::string order(const eng::RenderList& list) {
        std::string s;
        // Tags are joined without a separator, so they must be single digits for the string to be
        // unambiguous.
        for (const eng::RenderQuad& q : list.quads()) s += std::to_string(q.node->getTag());
        return s;
    }
    eng::Texture* a = nullptr;
    eng::Texture* b = nullptr;
};

TEST_F(RenderListTest, PaintersOrderNegativeZUnderTheParentThenZThenArrival) {
    eng::Sprite* parent = sprite(a, 0, scene);
    sprite(a, 1, parent, 2);
    eng::Sprite* under = sprite(a, 2, parent, -1);
    sprite(a, 3, parent, 0);
    sprite(a, 4, parent, -1);
    sprite(a, 5, parent, 0);
    sprite(a, 6, under, -3);  // below its own parent, which is itself below the root sprite
    sprite(a, 7, scene, -1);
    // 7 has z -1 in the scene and comes before the whole parent tree. Under the parent, 2 and 4
    // share z -1 and keep arrival order, with 6 drawn ahead of 2 as its negative child. Then come
    // the parent 0, its z 0 children 3 and 5, and last 1 at z 2.
    EXPECT_EQ(order(drawn()), "76240351");
}

TEST_F(RenderListTest, BatchesFollowTextureBlendAndClip) {
    const eng::BlendFunc additive{eng::kBlendOne, eng::kBlendOne};
    const struct {
        const char* name;
        std::string layout;  // a, b: textures; + : additive blend on a; [ ] : a clipped run
        std::vector<unsigned> batchSizes;
        // Counts changes from one texture to another, not batches: "aaba" goes a to b and back,
        // which is 2, while blend and clip breaks stay on texture a and count 0.
        size_t textureSwitches;
    } cases[] = {
        {"one texture", "aaaa", {4}, 0},
        {"a different texture breaks it", "aaba", {2, 1, 1}, 2},
        {"a different blend breaks it", "aa+a", {2, 1, 1}, 0},
        {"a clip breaks it", "a[aa]a", {1, 2, 1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart(480, 800);
        // The textures are made again for the restarted engine instead of reusing the pointers
        // from SetUp.
        a = eng::TextureCache::get()->addImageData("a", solid(8, 8));
        b = eng::TextureCache::get()->addImageData("b", solid(8, 8));
        eng::RenderList list;
        eng::RenderContext ctx(list);
        for (char ch : c.layout) {
            // Brackets change the clip and add no sprite, so "a[aa]a" draws four quads in batches
            // of 1, 2 and 1.
            if (ch == '[') {
                list.pushClip(eng::Rect(0, 0, 100, 100));
                continue;
            }
            if (ch == ']') {
                list.popClip();
                continue;
            }
            eng::Sprite* s = eng::Sprite::createWithTexture(ch == 'b' ? b : a);
            if (ch == '+') s->setBlendFunc(additive);
            // Visited directly, without joining the scene, so quads arrive exactly in the order of
            // the layout string.
            s->visit(ctx, eng::Affine::identity(), 255);
        }
        std::vector<unsigned> sizes;
        for (const eng::RenderBatch& batch : list.batches()) sizes.push_back(batch.quadCount);
        EXPECT_EQ(sizes, c.batchSizes);
        EXPECT_EQ(list.drawCalls(), c.batchSizes.size());
        EXPECT_EQ(list.textureSwitches(), c.textureSwitches);
    }
}

TEST_F(RenderListTest, HiddenAndTransparentNodesEmitNothingAndKeepTheBatch) {
    sprite(a, 1, scene);
    eng::Sprite* hidden = sprite(b, 2, scene);
    sprite(b, 3, hidden);  // hidden with its parent
    hidden->setVisible(false);
    eng::Sprite* clear = sprite(b, 4, scene);
    clear->setOpacity(0);
    sprite(a, 5, clear);  // a transparent parent does not hide its children
    sprite(a, 6, scene);
    const eng::RenderList& list = drawn();
    EXPECT_EQ(order(list), "156");
    // Sprites 2, 3 and 4 use texture b and lie between users of a; had one of them emitted a quad,
    // the single batch would have been split.
    ASSERT_EQ(list.batches().size(), 1u);
    EXPECT_EQ(list.batches()[0].texture, a->id());
}

TEST_F(RenderListTest, ClipsNestByIntersection) {
    eng::RenderList list;
    EXPECT_EQ(list.currentClip(), -1);
    const int16_t outer = list.pushClip(eng::Rect(0, 100, 400, 300));
    const int16_t inner = list.pushClip(eng::Rect(50, 0, 500, 200));
    EXPECT_EQ(list.currentClip(), inner);
    // The outer clip spans x 0 to 400 and y 100 to 400, the inner x 50 to 550 and y 0 to 200. They
    // share x 50 to 400 and y 100 to 200.
    EXPECT_EQ(list.clips()[size_t(inner)], eng::Rect(50, 100, 350, 100));
    list.popClip();
    EXPECT_EQ(list.currentClip(), outer);
    list.popClip();
    list.popClip();  // one pop too many is harmless
    EXPECT_EQ(list.currentClip(), -1);
    const int16_t apart = list.pushClip(eng::Rect(0, 0, 10, 10));
    const int16_t none = list.pushClip(eng::Rect(20, 20, 10, 10));
    EXPECT_EQ(list.clips()[size_t(apart)], eng::Rect(0, 0, 10, 10));
    // These two do not meet, and plain subtraction would give a width of 10 - 20 = -10; the size
    // is held at zero instead.
    EXPECT_EQ(list.clips()[size_t(none)].size, eng::Size(0, 0));
}

TEST_F(RenderListTest, QuadCornersFollowTheTransform) {
    eng::Sprite* s = sprite(a, 1, scene);
    s->setPosition(100, 200);
    s->setScale(2);
    s->setRotation(90);  // clockwise
    // The sprite covers 16x16 points around (100, 200), so x runs 92 to 108 and y 192 to 208. A
    // square keeps the same bounds after a quarter turn, which is why a corner has to be checked
    // as well to see the rotation.
    const eng::RenderQuad& q = drawn().quads().at(0);
    // The 8x8 picture doubled, turned a quarter clockwise about its centre.
    EXPECT_NEAR(q.world.minX(), 92, 1e-3);
    EXPECT_NEAR(q.world.maxY(), 208, 1e-3);
    EXPECT_NEAR(q.v[0].x, 92, 1e-3);  // bottom-left corner now at the top-left
    EXPECT_NEAR(q.v[0].y, 208, 1e-3);
}

}  // namespace
