/*
 * Drives a scroll view with simulated touches and checks its offset, its claim on touches and the
 * clip it draws with. The offset is the container's position inside the view: -320 shows the top
 * row of the 800-point list and 0 shows the bottom. list() builds the usual set-up, while drag()
 * and release() are split so that a test can look at the offset while the finger is still down.
 * Later tests put a menu or a sprite into the container to see that taps and drawing pass through
 * it.
 */
#include <vector>

#include "eng/menu.h"
#include "eng/scroll_view.h"
#include "eng/sprite.h"
#include "eng/touch.h"
#include "media_fixture.h"

namespace {

// Counts the touches that reach it after the scroll view, at a later priority.
class Watcher : public eng::Layer {
public:
    static Watcher* create() {
        auto* w = new Watcher();
        // Hands the new object to the autorelease pool; adding it to the scene is what keeps it.
        w->autorelease();
        w->setTouchMode(TouchMode::OneByOne);
        w->setTouchPriority(10);
        w->setTouchEnabled(true);
        return w;
    }
    bool onTouchBegan(eng::Touch*) override {
        ++began;
        // Claims the touch, as a later handler that wants it would, without affecting the scroll
        // view that had its turn before.
        return true;
    }
    int began = 0;
};

class ScrollViewTest : public MediaTest {
protected:
    // The leaderboard's list: a 520x480 window at (0, 120) onto ten rows of 80 points.
    eng::ScrollView* list(bool bounce = true, eng::ScrollView::Direction dir = eng::ScrollView::Direction::Vertical) {
        eng::ScrollView* sv = eng::ScrollView::create({520, 480});
        sv->setPosition(0, 120);
        // Goes in before the content size and the bounce setting, and the tests rely on it still
        // being -320 once both are set.
        sv->setContentOffset({0, 480 - 800});
        sv->setDirection(dir);
        sv->setContentSize({520, 800});
        sv->setBounceable(bounce);
        scene->addChild(sv, 2);
        return sv;
    }
    // Leaves the finger down. The same touch id is used throughout, so each drag needs its
    // release() before the next one.
    void drag(eng::Vec2 from, eng::Vec2 to) {
        runtime->touchDown(1, from);
        frames(1);
        runtime->touchMove(1, to);
        frames(1);
    }
    void release(eng::Vec2 at) { runtime->touchUp(1, at); }
};

TEST_F(ScrollViewTest, OffsetLimitsComeFromViewAndContent) {
    const struct {
        eng::Size view, content;
        // View minus content on each axis, but not above 0: 480 - 800 = -320, and 200 - 900 =
        // -700. Content smaller than the view would give a positive number and gets 0.
        eng::Vec2 min;
    } cases[] = {
        {{520, 480}, {520, 800}, {0, -320}},
        {{520, 480}, {520, 480}, {0, 0}},
        {{520, 480}, {300, 100}, {0, 0}},  // smaller than the view: it rests at the origin
        {{200, 100}, {900, 400}, {-700, -300}},
    };
    for (const auto& c : cases) {
        eng::ScrollView* sv = eng::ScrollView::create(c.view);
        sv->setContentSize(c.content);
        // The size set on the view is passed on to the container.
        EXPECT_EQ(sv->getContainer()->getContentSize(), c.content);
        EXPECT_EQ(sv->minContainerOffset(), c.min);
        EXPECT_EQ(sv->maxContainerOffset(), eng::Vec2(0, 0));
    }
}

TEST_F(ScrollViewTest, ContentOffsetMovesTheContainer) {
    eng::ScrollView* sv = list();
    EXPECT_EQ(sv->getContentOffset(), eng::Vec2(0, -320));
    EXPECT_EQ(sv->getContainer()->getPosition(), eng::Vec2(0, -320));
    sv->setContentOffset({0, -100}, true);
    // The animated move takes 0.15 s, which is nine frames: after eight it must still be between
    // the two offsets, and the ninth lands on the target.
    frames(8);
    EXPECT_GT(sv->getContentOffset().y, -320);
    EXPECT_LT(sv->getContentOffset().y, -100);
    frames(1);  // 0.15 s
    EXPECT_FLOAT_EQ(sv->getContentOffset().y, -100);
    sv->setBounceable(false);
    // The highest offset is 0, so with bouncing off 50 is cut back to it.
    sv->setContentOffset({0, 50});  // past the top: held at the end
    EXPECT_EQ(sv->getContentOffset(), eng::Vec2(0, 0));
}

TEST_F(ScrollViewTest, DraggingScrollsAlongItsDirectionOnly) {
    eng::ScrollView* sv = list();
    drag({200, 300}, {260, 400});
    EXPECT_TRUE(sv->isDragging());
    // The finger moved 60 across and 100 up; a vertical view takes the 100, so -320 becomes -220,
    // and drops the 60.
    EXPECT_EQ(sv->getContentOffset(), eng::Vec2(0, -220));
    release({260, 400});
    EXPECT_FALSE(sv->isDragging());
    frames(30);
    EXPECT_EQ(sv->getContentOffset(), eng::Vec2(0, -220));  // inside the limits it stays put

    sv->setDirection(eng::ScrollView::Direction::Both);
    // Widening the content to 1000 gives x a range down to 520 - 1000 = -480; at 520 there would
    // be no room to scroll sideways.
    sv->setContentSize({1000, 800});
    drag({300, 300}, {200, 350});
    EXPECT_EQ(sv->getContentOffset(), eng::Vec2(-100, -170));
    release({200, 350});
}

TEST_F(ScrollViewTest, PastTheEndsItBouncesBack) {
    const struct {
        const char* name;
        bool bounce;
        float dragBy;     // finger movement in y from the top-in-view offset -320
        // Movement beyond a limit counts half. From -320 a drag of -100 is all beyond it and gives
        // -370. A drag of 400 uses 320 to reach 0, and the remaining 80 add 40.
        float heldAt;     // offset while the finger is down
        float settledAt;  // offset after release
    } cases[] = {
        {"down past the top row, half rate", true, -100, -370, -320},
        {"in, then past the other end", true, 400, 0 + 80 / 2.0f, 0},
        {"not bounceable: held at the end", false, -100, -320, -320},
        {"not bounceable, other end", false, 400, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart(480, 800);
        eng::ScrollView* sv = list(c.bounce);
        drag({240, 400}, {240, 400 + c.dragBy});
        EXPECT_FLOAT_EQ(sv->getContentOffset().y, c.heldAt);
        release({240, 400 + c.dragBy});
        frames(3);
        // Cases held at a limit have nowhere to return to, so the midway check would fail for
        // them.
        if (c.heldAt != c.settledAt) {
            // On its way back, eased.
            const float y = sv->getContentOffset().y;
            EXPECT_GT(std::abs(y - c.heldAt), 0);
            EXPECT_GT(std::abs(y - c.settledAt), 0);
        }
        // With the three frames before, this makes a quarter of a second, enough for the return to
        // finish.
        frames(12);
        EXPECT_FLOAT_EQ(sv->getContentOffset().y, c.settledAt);
        EXPECT_EQ(sv->getContentOffset().x, 0);
    }
}

TEST_F(ScrollViewTest, ClaimsTouchesInsideTheViewAndSwallowsNone) {
    Watcher* watcher = Watcher::create();
    scene->addChild(watcher);
    eng::ScrollView* sv = list();
    // The touch starts outside and moves inside, but where it began decides, so the view does not
    // pick it up halfway.
    drag({240, 100}, {240, 200});  // below the view (it starts at y 120)
    EXPECT_FALSE(sv->isDragging());
    EXPECT_EQ(sv->getContentOffset(), eng::Vec2(0, -320));
    release({240, 200});
    drag({240, 300}, {240, 350});
    EXPECT_TRUE(sv->isDragging());
    release({240, 350});
    // Read before the third drag, which is there for the hidden view and not for this count.
    EXPECT_EQ(watcher->began, 2);  // both touches went on to the later handler
    sv->setVisible(false);
    drag({240, 300}, {240, 350});
    EXPECT_FALSE(sv->isDragging());
    release({240, 350});
}

TEST_F(ScrollViewTest, ButtonsInTheContentStillTakeTaps) {
    eng::ScrollView* sv = list();
    eng::Texture* tex = eng::TextureCache::get()->addImageData("btn", solid(100, 60));
    int pressed = 0;
    eng::MenuItemSprite* item = eng::MenuItemSprite::create(
        eng::Sprite::createWithTexture(tex), eng::Sprite::createWithTexture(tex), [&](eng::Ref*) { ++pressed; });
    eng::Menu* menu = eng::Menu::create({item});
    // The menu sits at y 560 in the content. The offset takes off 320 and the view's position adds
    // 120, so on screen it is at 360, where the tap lands.
    menu->setPosition(260, 320 + 240);  // shown at the middle of the view with the top in view
    sv->getContainer()->addChild(menu);
    frames(1);
    runtime->tap({260, 120 + 240});
    EXPECT_EQ(pressed, 1);
    // A tap that presses the button must not move the list as well.
    EXPECT_EQ(sv->getContentOffset(), eng::Vec2(0, -320));
}

TEST_F(ScrollViewTest, ContentIsClippedToTheView) {
    eng::ScrollView* sv = list();
    eng::Texture* tex = eng::TextureCache::get()->addImageData("row", solid(520, 80));
    eng::Sprite* row = eng::Sprite::createWithTexture(tex);
    // Centred at 760 with a height of 80, this is the top row, from 720 to 800. On screen it runs
    // from 520 to 600 and ends at the view's upper edge.
    row->setPosition(260, 760);
    sv->getContainer()->addChild(row);
    eng::Sprite* outside = eng::Sprite::createWithTexture(tex);
    // z 5 puts it above the scroll view, which list() adds at z 2, so it is drawn second.
    scene->addChild(outside, 5);

    const eng::RenderList& list = drawn();
    ASSERT_EQ(list.quads().size(), 2u);
    ASSERT_EQ(list.clips().size(), 1u);
    EXPECT_EQ(list.clips()[0], eng::Rect(0, 120, 520, 480));
    EXPECT_EQ(list.quads()[0].node, row);
    EXPECT_EQ(list.quads()[0].clip, 0);
    EXPECT_EQ(list.quads()[0].world, eng::Rect(0, 120 - 320 + 720, 520, 80));
    EXPECT_EQ(list.quads()[1].clip, -1);  // drawn after the view, outside its clip
    // Both sprites use the same texture, so it is the change of clip that splits them into two
    // batches.
    EXPECT_EQ(list.batches().size(), 2u);
}

TEST_F(ScrollViewTest, WithoutAContainerAPlainLayerIsMade) {
    eng::ScrollView* sv = eng::ScrollView::create({100, 100});
    ASSERT_NE(sv->getContainer(), nullptr);
    EXPECT_EQ(sv->getContainer()->getParent(), sv);
    eng::Node* own = eng::Node::create();
    sv->setContainer(own);
    EXPECT_EQ(sv->getContainer(), own);
    // One child and not two: the layer made by create() was taken out when the new container came
    // in.
    EXPECT_EQ(sv->getChildrenCount(), 1u);
    sv->setContainer(nullptr);
    // A null container is ignored and the current one stays, so the view is not left without a
    // container.
    EXPECT_EQ(sv->getContainer(), own);
}

}  // namespace
