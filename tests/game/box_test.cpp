/*
 * Builds tiles by name through Box::box and checks what comes out: the kind, the picture, the size
 * and the children that decorate the tile. The name selects the kind, and the round's own Tile can
 * be made from that kind. Decorations are child nodes, and those that move need frames to run. A
 * new box has no owner and is freed at the end of the frame, so tests that step frames add it to
 * the root first, while the others look at it within the frame that made it.
 */
#include <string>

#include "board/box.h"
#include "eng/particle_system.h"
#include "eng/ref.h"
#include "game_fixture.h"
#include "model/tile.h"
#include "ui/k4_animation.h"

namespace {

class BoxTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        boot();
    }
    // A tile on screen, so that its decorations run.
    Box* shown(const char* name, bool withGlow = true) {
        Box* b = Box::box(name, true, withGlow);
        // The root's hold keeps the tile past the end of the frame. Without it the returned
        // pointer would dangle after the first call of frames.
        root()->addChild(b);
        return b;
    }
};

// A super tile has the id and the picture of its plain colour, and pictures repeat between other
// kinds too, as with bomberTile and TimerTile. Neither the id nor the picture is enough to name a
// kind; kindName is.
TEST_F(BoxTest, EveryKindByNameWithItsIdAndPicture) {
    struct Case {
        const char* name;
        int colourId;
        const char* image;
    };
    const Case cases[] = {
        {"red", 1, "ingame_tile_1.png"},
        {"grey", 2, "ingame_tile_2.png"},
        {"brown", 3, "ingame_tile_3.png"},
        {"purple", 4, "ingame_tile_5.png"},
        {"green", 5, "ingame_tile_5.png"},
        {"redSuper", 1, "ingame_tile_1.png"},
        {"greySuper", 2, "ingame_tile_2.png"},
        {"brownSuper", 3, "ingame_tile_3.png"},
        {"purpleSuper", 4, "ingame_tile_5.png"},
        {"greenSuper", 5, "ingame_tile_5.png"},
        {"laneClearer", 6, "ingame_PU_rocket.png"},
        {"bomberTile", 7, "ingame_PU_time.png"},
        {"BigBombTileRed", 8, "POWERUPS/r16.png"},
        {"BigBombTileBlue", 9, "POWERUPS/b16.png"},
        {"BigBombTileBrown", 10, "POWERUPS/y16.png"},
        {"BigBombTileSilver", 11, "POWERUPS/p16.png"},
        {"StarPowerTile", 12, "POWERUPS/laneclearx.png"},
        {"RedColorRemonedTile", 13, "POWERUPS/r_x.png"},
        {"BlueColorRemonedTile", 14, "POWERUPS/b_x.png"},
        {"YellowColorRemonedTile", 15, "POWERUPS/y_x.png"},
        {"PurpleColorRemonedTile", 16, "POWERUPS/p_x.png"},
        {"TimerTile", 0, "ingame_PU_time.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing owns this box, but no frame runs inside the loop, so it lives through the
        // checks.
        Box* b = Box::box(c.name, true, true);
        ASSERT_NE(b->kind(), nullptr);
        EXPECT_EQ(b->kind()->colourId, c.colourId);
        EXPECT_EQ(b->imageName(), c.image);
        EXPECT_EQ(b->kindName(), c.name);
        // A tile made of the kind starts plain and unmarked.
        const Tile made = Tile::made(*b->kind());
        EXPECT_EQ(made.colourId, c.colourId);
        EXPECT_EQ(made.powerKind, 0);
        EXPECT_EQ(made.inChain, 0);
        EXPECT_FALSE(made.visited);
        EXPECT_EQ(b->getAnchorPoint(), eng::Vec2(0.5f, 0.5f));
        EXPECT_EQ(b->getContentSize(), eng::Size(55, 55));
    }
}

// Case matters, and so does the spelling of the RemonedTile names: RedColorRemovedTile is no kind.
// An unknown name still gives a box, with no picture and no size, so kind() has to be tested for
// null before it is read.
TEST_F(BoxTest, NamesAreComparedExactlyAndUnknownOnesStayBlank) {
    for (const char* name : {"Red", "redsuper", "RedColorRemovedTile", "", "timertile"}) {
        SCOPED_TRACE(name);
        Box* b = Box::box(name, true, true);
        EXPECT_EQ(b->kind(), nullptr);
        EXPECT_EQ(b->imageName(), "");
        EXPECT_EQ(b->getContentSize(), eng::Size());
        EXPECT_TRUE(b->getChildren().empty());
    }
}

// The slot is the colour id less one: redSuper has id 1 and slot 0, greenSuper id 5 and slot 4.
// Half a pulse is 18 frames, or 0.3 s, for red and 30 frames, or 0.5 s, for the other two.
TEST_F(BoxTest, SuperGlowPulsesFromTheTileCornerInItsOwnColourSlot) {
    struct Case {
        const char* name;
        int slot;
        int pulseFrames;
    };
    const Case cases[] = {{"redSuper", 0, 18}, {"greySuper", 1, 30}, {"greenSuper", 4, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Box* b = shown(c.name);
        for (int i = 0; i < 5; ++i) {
            if (i == c.slot) continue;
            EXPECT_EQ(b->superGlow[i], nullptr);
        }
        eng::Sprite* glow = b->superGlow[c.slot];
        ASSERT_NE(glow, nullptr);
        ASSERT_EQ(b->getChildren().size(), 1u);
        EXPECT_EQ(b->getChildren()[0], glow);
        EXPECT_EQ(glow->getZOrder(), 1);
        EXPECT_EQ(glow->getPosition(), eng::Vec2(0, 0));
        EXPECT_EQ(glow->imageName(), "ingame_tile_super.png");
        // Down to 100 over the pulse time, back up to 255 over the next.
        frames(c.pulseFrames - 1);
        // One frame short of the pulse time the fade must not have reached 100 yet. Together with
        // the next check this fixes its length to the frame.
        EXPECT_GT(glow->getOpacity(), 100);
        frames(1);
        EXPECT_EQ(glow->getOpacity(), 100);
        frames(c.pulseFrames);
        EXPECT_EQ(glow->getOpacity(), 255);
    }
}

// Turning the glow off drops the child sprite and leaves the slots null, but the tile keeps its
// picture and colour id.
TEST_F(BoxTest, SuperWithoutGlowLooksLikeThePlainTile) {
    Box* plain = Box::box("red", true, true);
    Box* super = Box::box("redSuper", true, false);
    EXPECT_EQ(super->imageName(), plain->imageName());
    EXPECT_EQ(super->kind()->colourId, plain->kind()->colourId);
    EXPECT_TRUE(super->getChildren().empty());
    for (eng::Sprite* g : super->superGlow) EXPECT_EQ(g, nullptr);
}

TEST_F(BoxTest, SparklesOnLaneClearerAndBomberPlayForEverAtTheCentre) {
    struct Case {
        const char* name;
        const char* firstFrame;
        int z;
        bool stored;
    };
    const Case cases[] = {{"laneClearer", "greenBSpar01.png", 0, false},
                          {"bomberTile", "greenBombSpar01.png", 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Box* b = shown(c.name);
        ASSERT_EQ(b->getChildren().size(), 1u);
        auto* spark = dynamic_cast<k4Animation*>(b->getChildren()[0]);
        ASSERT_NE(spark, nullptr);
        EXPECT_EQ(spark->getZOrder(), c.z);
        // Both kinds carry the sparkle as a child, but sparkAnimation points to it on bomberTile
        // and stays null on laneClearer. Code that needs the latter's sparkle has to look among
        // the children.
        EXPECT_EQ(b->sparkAnimation, c.stored ? spark : nullptr);
        ASSERT_NE(spark->sprite, nullptr);
        EXPECT_EQ(spark->sprite->getPosition(), eng::Vec2(27, 27));  // 55 / 2, truncated
        EXPECT_EQ(spark->sprite->imageName(), c.firstFrame);
        // Many passes later it is still there: a for-ever run never takes itself away.
        frames(120);
        EXPECT_EQ(spark->getParent(), b);
        EXPECT_NE(spark->sprite, nullptr);
    }
}

// Here the centre is the true half of 55, while the sparkles sit at the truncated 27, so the two
// kinds of decoration must not share one rounding.
TEST_F(BoxTest, TimerTileCarriesItsParticlesAtTheExactCentre) {
    Box* b = Box::box("TimerTile", true, true);
    EXPECT_EQ(b->kind()->colourId, 0);
    ASSERT_EQ(b->getChildren().size(), 1u);
    auto* p = dynamic_cast<eng::ParticleSystem*>(b->getChildren()[0]);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->imageName(), "timerTile.plist");
    EXPECT_EQ(p->getPosition(), eng::Vec2(27.5f, 27.5f));
}

// Comparing pictures would take purple, id 4, and green, id 5, for one colour. The id has to
// decide.
TEST_F(BoxTest, PurpleAndGreenShareAPictureButNeverAnId) {
    Box* purple = Box::box("purple", true, true);
    Box* green = Box::box("green", true, true);
    EXPECT_EQ(purple->imageName(), green->imageName());
    EXPECT_NE(purple->kind()->colourId, green->kind()->colourId);
}

// The names cover tiles with a glow, a sparkle or particles as well as a bare one, so a child that
// outlived its tile would show in the count.
TEST_F(BoxTest, ATileNobodyTakesIsFreedAtTheEndOfTheFrame) {
    // Lets nodes already waiting to be freed go first, since their release later would pull the
    // count below the starting value.
    frames(1);
    const size_t before = eng::Node::liveNodes();
    for (const char* name : {"red", "redSuper", "laneClearer", "bomberTile", "TimerTile", "StarPowerTile"}) {
        Box::box(name, true, true);
    }
    // Shows that the tiles were really alive; without it the last check would pass even if nothing
    // had been made.
    EXPECT_GT(eng::Node::liveNodes(), before);
    frames(1);
    EXPECT_EQ(eng::Node::liveNodes(), before);
}

}  // namespace
