// Files a host is still bringing in: groups are ready once they arrive, a late name is
// not reported missing, what was asked for early resolves once it is in, and the groups the
// game looked in are told to the host (which brings some only then).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eng/audio.h"
#include "eng/file_utils.h"
#include "eng/label.h"
#include "eng/sprite.h"
#include "eng/sprite_frame.h"
#include "media_fixture.h"

namespace {

class LateFilesTest : public MediaTest {
protected:
    eng::FileUtils* files() { return eng::FileUtils::get(); }
    // A new engine whose log still comes here.
    void fresh() {
        restart(480, 800);
        eng::setLogSink([this](const std::string& line) { logLines.push_back(line); });
    }
    void writeSheet() {
        writePng("sheet.png", solid(64, 64));
        writeFile("sheet.plist", R"(<plist version="1.0"><dict><key>frames</key><dict>
            <key>f.png</key><dict><key>frame</key><string>{{0,0},{16,16}}</string></dict></dict>
            <key>metadata</key><dict><key>format</key><integer>2</integer>
            <key>textureFileName</key><string>sheet.png</string></dict></dict></plist>)");
    }
};

TEST_F(LateFilesTest, AGroupIsReadyOnlyOnceItArrives) {
    const struct {
        std::vector<std::string> arrived;
        bool menu, round;
        std::string waiting;  // after asking for the menu, then the round
    } cases[] = {
        {{}, false, false, "round"},
        {{"menu"}, true, false, "round"},
        {{"round"}, false, true, "menu"},
        {{"round", "menu"}, true, true, ""},
        {{"menu", "other"}, true, false, "round"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arrived));
        fresh();
        files()->expectFiles("menu", {"a.png", "b.png"});
        files()->expectFiles("round", {"c.png"});
        EXPECT_TRUE(files()->onItsWay("a.png"));
        for (const std::string& g : c.arrived) files()->filesArrived(g);
        // Asked without waiting, a group is told as it is and nothing is waited for.
        EXPECT_EQ(files()->groupOnItsWay("menu"), !c.menu);
        EXPECT_EQ(files()->groupOnItsWay("round"), !c.round);
        EXPECT_EQ(files()->waitingFor(), "");
        const bool menu = files()->filesReady("menu");
        const bool round = files()->filesReady("round");
        EXPECT_EQ(menu, c.menu);
        EXPECT_EQ(round, c.round);
        EXPECT_EQ(files()->onItsWay("a.png"), !c.menu);
        EXPECT_EQ(files()->onItsWay("c.png"), !c.round);
        if (!c.round) {
            EXPECT_EQ(files()->waitingFor(), "round");
        }
        // Arriving clears the wait for its group.
        files()->filesArrived("round");
        files()->filesArrived("menu");
        EXPECT_EQ(files()->waitingFor(), "");
        EXPECT_TRUE(files()->filesReady("menu") && files()->filesReady("round"));
    }
    // Natively nothing is announced: every group is ready and nothing is waited for.
    fresh();
    EXPECT_TRUE(files()->filesReady("menu"));
    EXPECT_EQ(files()->waitingFor(), "");
}

TEST_F(LateFilesTest, ALateFileIsNotMissingAndResolvesOnceItArrives) {
    fresh();
    files()->expectFiles("later", {"late.png", "Sounds/late.mp3"});
    EXPECT_EQ(files()->fullPathFor("late.png"), "");
    EXPECT_EQ(eng::Sprite::create("late.png")->getTexture(), nullptr);
    EXPECT_EQ(logged("not found"), 0u);
    const unsigned before = files()->generation();
    writePng("late.png", solid(4, 4));
    files()->filesArrived("later");
    EXPECT_NE(files()->generation(), before);
    EXPECT_NE(eng::Sprite::create("late.png")->getTexture(), nullptr);
    // A name never announced is missing as before.
    EXPECT_EQ(files()->fullPathFor("never.png"), "");
    EXPECT_EQ(logged("not found: never.png"), 1u);
}

TEST_F(LateFilesTest, ASheetAskedForBeforeItsFilesCameLoadsOnceTheyAre) {
    const struct {
        const char* what;
        std::vector<std::string> late;
        bool writePlistFirst;
    } cases[] = {
        {"the plist late", {"sheet.plist", "sheet.png"}, false},
        {"only the texture late", {"sheet.png"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        std::filesystem::remove(dir / "sheet.png");
        std::filesystem::remove(dir / "sheet.plist");
        if (c.writePlistFirst) {
            writeSheet();
            std::filesystem::remove(dir / "sheet.png");
        }
        files()->expectFiles("later", c.late);
        eng::SpriteFrameCache* frames = eng::SpriteFrameCache::get();
        EXPECT_EQ(frames->addSpriteFramesWithFile("sheet.plist"), 0u);
        EXPECT_FALSE(frames->hasFrame("f.png"));
        // Registering asks for nothing; a frame wanted from it asks for the sheet's group.
        EXPECT_TRUE(files()->groupsAskedFor().empty());
        EXPECT_EQ(frames->spriteFrameByName("f.png"), nullptr);
        EXPECT_EQ(files()->groupsAskedFor(), std::vector<std::string>{"later"});
        writeSheet();
        // In place but not yet announced: still waiting.
        EXPECT_FALSE(frames->hasFrame("f.png"));
        files()->filesArrived("later");
        EXPECT_TRUE(frames->hasFrame("f.png"));
        ASSERT_NE(frames->spriteFrameByName("f.png"), nullptr);
        EXPECT_EQ(frames->spriteFrameByName("f.png")->texture()->pixelsWide(), 64);
        EXPECT_EQ(logged("not found"), 0u);
    }
}

TEST_F(LateFilesTest, TheGroupsLookedInAreListedOnceInTheOrderAskedUntilTheyArrive) {
    fresh();
    files()->expectFiles("fonts", {"full/a.ttf"});
    files()->expectFiles("extra", {"x.png", "y.png"});
    files()->expectFiles("round", {"r.png"});
    files()->fullPathFor("y.png");
    files()->findPath("full/a.ttf");
    files()->fullPathFor("x.png");
    files()->fullPathFor("never.png");
    EXPECT_FALSE(files()->exists("r.png"));  // looking without asking for it
    // Nor does preparing a picture ahead, or a batch node that only holds its texture.
    NullRenderer gpu;
    director()->setRenderer(&gpu);
    eng::TextureCache::get()->prepareImage("r.png");
    director()->setRenderer(nullptr);
    EXPECT_EQ(eng::SpriteBatchNode::create("r.png")->getTexture(), nullptr);
    EXPECT_EQ(files()->groupsAskedFor(), (std::vector<std::string>{"extra", "fonts"}));
    files()->filesArrived("extra");
    EXPECT_EQ(files()->groupsAskedFor(), (std::vector<std::string>{"fonts"}));
    files()->filesArrived("fonts");
    EXPECT_TRUE(files()->groupsAskedFor().empty());
}

TEST_F(LateFilesTest, ATextOutsideAFontsFirstGlyphsAsksForTheWholeFontAndIsDrawnAgainWithIt) {
    // DejaVu Sans Mono lacks the Latin Extended-B capital DŽ that DejaVu Sans has.
    constexpr const char* kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    const std::string name = "\xC7\x84uro";
    fresh();
    copyFile(kMono, "f.ttf");
    copyFile(kDejaVu, "whole.ttf");
    files()->expectFiles("fonts", {"full/f.ttf"});
    eng::Label* score = eng::Label::create("Score 120", "f.ttf", 24);
    scene->addChild(score);
    EXPECT_TRUE(files()->groupsAskedFor().empty());
    eng::Label* friendName = eng::Label::create(name, "f.ttf", 24);
    scene->addChild(friendName);
    const float early = friendName->getContentSize().width;
    EXPECT_GT(early, 0.0f);
    EXPECT_EQ(files()->groupsAskedFor(), std::vector<std::string>{"fonts"});
    frames(1);
    EXPECT_EQ(friendName->getContentSize().width, early);
    copyFile(kDejaVu, "full/f.ttf");
    files()->filesArrived("fonts");
    frames(1);
    const float withWholeFont = eng::Label::create(name, "whole.ttf", 24)->getContentSize().width;
    EXPECT_NE(withWholeFont, early);
    EXPECT_EQ(friendName->getContentSize().width, withWholeFont);
    EXPECT_EQ(logged("not found"), 0u);
}

}  // namespace
