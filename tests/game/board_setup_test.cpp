/*
 * Takes a board from the menu to the start of play and checks what shows on the way: the tip, the
 * fill of the grid, the drop-in, the ready and go cues, and the layout for several window sizes.
 * The tests step whole frames, sixty to a second, and compare exact positions and frame numbers,
 * so a changed duration or offset makes them fail. Tests of a finished board go through
 * startRound, which returns once touches are on. Tests of the set-up add the game layer themselves
 * and step on from there.
 */
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "board_fixture.h"
#include "eng/label.h"
#include "eng/menu.h"
#include "eng/progress_timer.h"
#include "eng/user_default.h"

namespace {

// Adds a way to stop between the opening of a board and the start of play. cell and cues read the
// shared board, so a game layer has to be open before they are called.
class BoardSetupTest : public BoardTest {
protected:
    // Opens a board from the menu and runs until its grid has been filled; returns the
    // frames that took.
    int openBoardUntilFilled() {
        root()->addGameLayer(nullptr);
        int n = 0;
        // Cell (0, 0) stands for the whole grid, which is filled on a single frame. The limit of
        // 600 frames ends the wait if no tile comes, so a caller that depends on the fill has to
        // check the tile itself.
        while (!tile(0, 0) && n < 10 * 60) {
            frames(1);
            ++n;
        }
        return n;
    }
    // Where a tile of the cell comes to rest, worked out from the 55-point pitch and not from the
    // sprite, so that a tile still falling can be compared with it. With an origin of 145, cell(2,
    // 3) is (187, 310).
    eng::Vec2 cell(int c, int r) { return {77.0f + 55 * c, float(board()->gridOriginY + 55 * r)}; }
    // Counts by picture and not by visibility, so a cue that has faded but is still a child of the
    // board counts too.
    size_t cues(const std::string& image) { return childrenShowing<eng::Sprite>(image); }
};

// Repeats the fill outside the board: the same seed and the same order of draws must give the same
// colours. The order is part of what is checked. A column draws its nine rows, the hidden spawn
// row included, before the next column begins, so cell (1, 0) takes the tenth draw.
TEST_F(BoardSetupTest, TheFillIsTheFirst63DrawsOfTheCurrentSecondColumnByColumn) {
    // Two start times give two seeds, so a fill that ignored the clock could not match both
    // passes.
    for (long long clock : {1700000000LL, 1234567890LL}) {
        SCOPED_TRACE(clock);
        bootToMenuAt(480, 800, clock);
        frames(30);  // so that the set-up falls inside a second, not on its edge
        openBoardUntilFilled();
        ASSERT_NE(tile(0, 0), nullptr);
        const double now = director()->now();
        // The wait stopped on the frame that brought the tiles, so the clock read here still
        // belongs to the second of the fill.
        const long second = static_cast<long>(std::floor(now));
        ASSERT_GT(now - second, 0.05);  // well inside one second: the seed is unambiguous
        ASSERT_LT(now - second, 0.95);
        // The generator is global to the process, so nothing else may draw from it until the loops
        // end. No frame is run in between for that reason.
        srand48(second);
        const char* names[] = {"red", "grey", "brown", "purple"};
        for (int c = 0; c < InGameMainLayer::kColumns; ++c) {
            for (int r = 0; r < InGameMainLayer::kRows; ++r) {
                const long draw = lrand48() % 4;
                ASSERT_NE(tile(c, r), nullptr);
                EXPECT_EQ(tile(c, r)->kindName(), names[draw]) << c << "," << r;
                // Colour ids start at 1 and draws at 0: a draw of 2 is brown, with id 3.
                EXPECT_EQ(roundTile(c, r)->colourId, draw + 1);
                EXPECT_EQ(roundTile(c, r)->powerKind, 0);
            }
        }
    }
}

// At 480x800 the layout offset is 0, which leaves the origin at 145. Tile (6, 7) then sits at
// (407, 530).
TEST_F(BoardSetupTest, TilesSitOnTheirCellsWithOnlyTheSpawnRowHidden) {
    startRound();
    EXPECT_EQ(board()->gridOriginX, 77);
    EXPECT_EQ(board()->gridOriginY, 145);
    std::set<Box*> inGrid;
    for (int c = 0; c < InGameMainLayer::kColumns; ++c) {
        for (int r = 0; r < InGameMainLayer::kRows; ++r) {
            Box* t = tile(c, r);
            ASSERT_NE(t, nullptr);
            inGrid.insert(t);
            EXPECT_EQ(t->getContentSize(), eng::Size(55, 55));
            EXPECT_EQ(t->getPosition(), eng::Vec2(77.0f + 55 * c, 145.0f + 55 * r)) << c << "," << r;
            EXPECT_EQ(t->isVisible(), r != InGameMainLayer::kSpawnRow) << c << "," << r;
            EXPECT_EQ(t->getZOrder(), 0);
        }
    }
    // Equal sets mean that no box is left on the board without a cell and that no cell holds a box
    // the board does not own as a child. The count, seven columns by nine rows, also catches one
    // box standing in two cells.
    const std::vector<Box*> children = boxChildren();
    EXPECT_EQ(std::set<Box*>(children.begin(), children.end()), inGrid);
    EXPECT_EQ(children.size(), 63u);
}

// In the table winHeight is h * 480 / w rounded up: 800x1232 gives 739.2, hence 740. The offset
// follows no single formula. The last two rows have half the difference from 800, as 820 gives 10,
// but 720 has -45 where that rule would give -40.
TEST_F(BoardSetupTest, LayoutFollowsTheWindowAndTheFrame) {
    struct Case {
        int w, h;
        float winHeight, offset;
        const char* background;
        eng::Vec2 bar;
        int insetX, topInset;
    };
    const Case cases[] = {
        {320, 480, 720, -45, "ingame_BG.png", {33, 540}, 4, 37},
        {480, 800, 800, 0, "ingame_BG.png", {32, 590}, 4, 46},
        {480, 854, 854, 27, "ingame_BG_hd.png", {32, 642}, 6, 48},
        {800, 1232, 740, -35, "ingame_BG_1232x800.png", {32, 552}, 6, 35},
        {720, 1280, 854, 27, "ingame_BG.png", {32, 622}, 6, 75},
        {800, 1280, 768, -20, "ingame_BG.png", {32, 600}, 6, 35},
        {1080, 1920, 854, 27, "ingame_BG.png", {32, 612}, 6, 35},
        // Not in the table: the board on its centred background, the bar 15.5 points over
        // the board's frame, the HUD 35 points under the top.
        {600, 1024, 820, 10, "ingame_BG.png", {32, 595}, 6, 35},
        {1080, 2400, 1067, 133.5f, "ingame_BG.png", {32, 718.5f}, 6, 141},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // Boots again with this size, so the board and the window size have to be fetched after
        // it.
        startRound(c.w, c.h);
        InGameMainLayer* b = board();
        const eng::Size win = director()->getWinSize();
        ASSERT_EQ(win.height, c.winHeight);
        EXPECT_EQ(b->layoutOffsetY, c.offset);
        ASSERT_NE(b->background, nullptr);
        EXPECT_EQ(b->background->imageName(), c.background);
        EXPECT_EQ(b->background->getPosition(), eng::Vec2(240, win.height / 2));
        EXPECT_EQ(b->background->getZOrder(), -5);
        // The origin is a whole number, cut towards zero: an offset of 133.5 gives 278.5 and so an
        // origin of 278.
        EXPECT_EQ(b->gridOriginY, static_cast<int>(c.offset + 145));
        const eng::Size t = tile(3, 2)->getContentSize();
        EXPECT_EQ(tile(3, 2)->getPosition(), eng::Vec2(77 + t.width * 3, b->gridOriginY + t.height * 2));

        ASSERT_NE(b->timerBar, nullptr);
        EXPECT_EQ(b->timerBar->getPosition(), c.bar);
        EXPECT_EQ(b->timerBarBack->getPosition(), c.bar);
        EXPECT_EQ(b->timerBar->imageName(), "ingame_timer.png");
        EXPECT_EQ(b->timerBarBack->imageName(), "ingame_timer_bg.png");
        EXPECT_EQ(b->timerBar->getZOrder(), 2);
        EXPECT_EQ(b->timerBarBack->getZOrder(), 3);
        EXPECT_EQ(b->timerBar->getAnchorPoint(), eng::Vec2(0, 0));
        EXPECT_EQ(b->timerBarBack->getAnchorPoint(), eng::Vec2(0, 0));
        EXPECT_EQ(b->timerBar->getType(), eng::ProgressTimer::Type::Bar);
        EXPECT_EQ(b->timerBar->getMidpoint(), eng::Vec2(0, 0));
        EXPECT_EQ(b->timerBar->getBarChangeRate(), eng::Vec2(1, 0));
        // Still full, because startRound returns as play begins, before the clock has ticked.
        EXPECT_EQ(b->timerBar->getPercentage(), 100);

        EXPECT_EQ(b->scoreLabelInsetX, c.insetX);
        EXPECT_EQ(b->hudTopInset, c.topInset);
        ASSERT_NE(b->scoreLabel, nullptr);
        EXPECT_EQ(b->scoreLabel->getPosition(), eng::Vec2(120.0f - c.insetX, win.height - c.topInset));
        EXPECT_EQ(b->scoreLabel->getString(), "0");
        EXPECT_EQ(b->scoreLabel->fontName(), "arial");
        EXPECT_EQ(b->scoreLabel->fontSize(), 24);
        EXPECT_EQ(b->scoreLabel->getColor(), (eng::Color3B{255, 168, 0}));
        EXPECT_EQ(b->scoreLabel->getZOrder(), 15);
        ASSERT_NE(b->pauseMenu, nullptr);
        EXPECT_EQ(b->pauseMenu->getPosition(), eng::Vec2(433, win.height - c.topInset));
        EXPECT_EQ(b->pauseMenu->getZOrder(), 5);

        ASSERT_NE(b->insaneIndicator, nullptr);
        EXPECT_EQ(b->insaneIndicator->imageName(), "ingame_PU_in.png");
        EXPECT_EQ(b->insaneIndicator->getPosition(), eng::Vec2(240, win.height / 2));
        EXPECT_FALSE(b->insaneIndicator->isVisible());
        EXPECT_EQ(b->insaneIndicator->getZOrder(), 2);
    }
}

TEST_F(BoardSetupTest, TilesDropInFromTheLowerLeftToTheUpperRight) {
    bootToMenu();
    openBoardUntilFilled();
    for (int c = 0; c < InGameMainLayer::kColumns; ++c) {
        for (int r = 0; r < InGameMainLayer::kRows; ++r) {
            // The spawn row stands in place from the start. The eight rows under it begin 480
            // points above their cells.
            const eng::Vec2 expected = r == InGameMainLayer::kSpawnRow ? cell(c, r) : cell(c, r) + eng::Vec2(0, 480);
            EXPECT_EQ(tile(c, r)->getPosition(), expected) << c << "," << r;
        }
    }
    // A move of 0.05 (c + 1) + 0.05 (r + 1) s ends after 3 (c + r + 2) frames.
    int landed[7][8] = {};
    // Tile (0, 0) moves for 0.1 s and lands on frame 6. Tile (6, 7) moves for 0.75 s and lands
    // last, on frame 45, which is when the ready cue appears. The run goes on to frame 50 to show
    // that no second cue follows.
    for (int frame = 1; frame <= 50; ++frame) {
        frames(1);
        for (int c = 0; c < 7; ++c) {
            for (int r = 0; r < 8; ++r) {
                // Zero means not landed yet, so the first frame of arrival is kept. A tile that
                // stopped merely near its cell would keep its zero and fail below.
                if (!landed[c][r] && tile(c, r)->getPosition() == cell(c, r)) landed[c][r] = frame;
            }
        }
        EXPECT_EQ(cues("ready.png"), frame >= 45 ? 1u : 0u) << frame;
    }
    for (int c = 0; c < 7; ++c) {
        for (int r = 0; r < 8; ++r) EXPECT_EQ(landed[c][r], 3 * (c + r + 2)) << c << "," << r;
    }
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(tile(c, InGameMainLayer::kSpawnRow)->getNumberOfRunningActions(), 0u);
        EXPECT_EQ(tile(c, InGameMainLayer::kSpawnRow)->getPosition(), cell(c, 8));
    }
}

// Follows the opening by frame numbers: the tip leaves on frame 180, and counted from there the
// ready cue comes by 45, the go cue by 99 and input at 100. Touches, the back key and the running
// flag have to switch on together, so the loop checks that none of them is ahead of the others.
TEST_F(BoardSetupTest, TipThenSetUpThenReadyThenGoWithInputOffUntilGo) {
    bootToMenu();
    eng::KeyValueStore* store = eng::userDefault();
    // Read before the board opens, because the start of play writes a new count.
    const int storedRounds = store->getInteger("GameRounds", 0);
    root()->addGameLayer(nullptr);
    InGameMainLayer* b = board();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getChildByTag(InGameMainLayer::kTipShadeTag), b->tipShade);
    EXPECT_EQ(b->getChildByTag(InGameMainLayer::kTipPictureTag), b->tipPicture);
    EXPECT_EQ(b->tipPicture->imageName(), "tips_1.png");
    EXPECT_FALSE(session()->isGameRunning);

    // The tip: 2.5 s, then a 0.5 s fade.
    frames(179);
    EXPECT_EQ(tile(0, 0), nullptr);
    EXPECT_NE(b->getChildByTag(InGameMainLayer::kTipPictureTag), nullptr);
    // Frame 180 completes the 3 s of the tip. The tip's removal and the fill of the grid both fall
    // on it.
    frames(1);
    ASSERT_NE(tile(0, 0), nullptr);
    EXPECT_EQ(b->getChildByTag(InGameMainLayer::kTipPictureTag), nullptr);
    EXPECT_EQ(b->getChildByTag(InGameMainLayer::kTipShadeTag), nullptr);
    EXPECT_EQ(session()->tipIndex, 1);

    // Nothing answers a touch or the back key during the drop-in and the ready cue.
    int frame = 0;
    // The body looks at the board before it steps, so its last pass still finds input off and
    // leaves frame at 100. The limit of 200 ends the loop if input never comes on.
    while (!b->isTouchEnabled() && frame < 200) {
        EXPECT_FALSE(b->isBackKeyEnabled());
        EXPECT_FALSE(session()->isGameRunning);
        EXPECT_FALSE(runtime->backKey());
        runtime->touchDown(1, centre(3, 3));
        runtime->touchUp(1, centre(3, 3));
        EXPECT_EQ(roundTile(3, 3)->visited, false);
        EXPECT_EQ(b->glowSprites.size(), 0u);
        frames(1);
        ++frame;
        if (frame == 45) {
            EXPECT_EQ(cues("ready.png"), 1u);
        }
        // 45 frames of drop-in and 54 frames for the 0.9 s of the ready cue make 99.
        if (frame == 99) {
            EXPECT_EQ(cues("go.png"), 1u);
        }
    }
    // 0.75 s of drop-in, then "ready" for 0.9 s; play begins as "go" starts.
    EXPECT_EQ(frame, 100);
    EXPECT_TRUE(b->isBackKeyEnabled());
    EXPECT_TRUE(session()->isGameRunning);
    EXPECT_EQ(manager()->currentScore, 0);
    EXPECT_TRUE(b->isScheduled("countDown"));
    // A stored 0 counts as 1 before the new round is added, so the first round stores 2, while a
    // stored 5 becomes 6.
    EXPECT_EQ(store->getInteger("GameRounds", 0), (storedRounds == 0 ? 1 : storedRounds) + 1);
    EXPECT_EQ(session()->progress.global_GameRounds, store->getInteger("GameRounds", 0));
    for (const char* cue : {"ready.png", "go.png"}) {
        SCOPED_TRACE(cue);
        for (eng::Node* n : b->getChildren()) {
            if (n->imageName() != cue) continue;
            EXPECT_EQ(n->getTag(), InGameMainLayer::kCueTag);
            EXPECT_EQ(n->getZOrder(), 100);
            EXPECT_FLOAT_EQ(n->getScale(), 1.3f);
        }
    }

    // The first tick comes a second after play begins.
    frames(59);
    EXPECT_EQ(b->round().elapsedSeconds, 0);
    frames(1);
    EXPECT_EQ(b->round().elapsedSeconds, 1);

    // Both cues stay, transparent; a further drop-in count starts no second cue.
    frames(60);
    EXPECT_EQ(cues("ready.png"), 1u);
    EXPECT_EQ(cues("go.png"), 1u);
    // One count more than the landed tiles gave. The two frames after it leave time for a second
    // cue to show up.
    b->tileLoadCounter();
    frames(2);
    EXPECT_EQ(cues("ready.png"), 1u);
}

TEST_F(BoardSetupTest, TheCuesFadeInFromNothingOnTheirFirstFrame) {
    bootToMenu();
    openBoardUntilFilled();
    std::set<std::string> seen;
    for (int frame = 0; frame < 200 && seen.size() < 2; ++frame) {
        for (eng::Node* n : board()->getChildren()) {
            const std::string image = n->imageName();
            // A picture is examined once, on the first frame it is found, because the fade raises
            // its opacity afterwards. The loop therefore has to look after every single frame.
            if ((image != "ready.png" && image != "go.png") || seen.count(image)) continue;
            seen.insert(image);
            // The frame the cue is added is drawn too: a full-opacity cue there flashes.
            EXPECT_EQ(int(n->getOpacity()), 0) << image;
        }
        frames(1);
    }
    EXPECT_EQ(seen.size(), 2u);
}

// The board exists as soon as the layer is added, but its set-up waits for the tip to end. The
// values written here fall in between, so the set-up has to clear them; clearing them when the
// board is constructed would be too early.
TEST_F(BoardSetupTest, SetUpResetsTheRoundStateLeftBeforeIt) {
    bootToMenu();
    root()->addGameLayer(nullptr);
    InGameMainLayer* b = board();
    // Values from anywhere before the set-up: all go back to zero.
    b->round().elapsedSeconds = 9;
    b->round().successStreak = 3;
    b->round().timerStreak = 2;
    b->round().laneCharge = 0.5f;
    b->round().insaneBonusOn = true;
    b->round().ticksAfterStreak = 1;
    b->round().timerTileOnBoard = true;
    b->round().chainBroken = true;
    manager()->isPopupOpen = true;
    manager()->roundCoins = 7;
    // Stops before the first tick of the clock, so 0 and not 1 is the right value for
    // elapsedSeconds.
    runUntilPlay();
    EXPECT_EQ(b->round().elapsedSeconds, 0);
    EXPECT_EQ(b->round().successStreak, 0);
    EXPECT_EQ(b->round().timerStreak, 0);
    EXPECT_EQ(b->round().laneCharge, 0);
    EXPECT_FALSE(b->round().insaneBonusOn);
    EXPECT_EQ(b->round().ticksAfterStreak, 0);
    EXPECT_FALSE(b->round().timerTileOnBoard);
    EXPECT_FALSE(b->round().chainBroken);
    EXPECT_FALSE(manager()->isPopupOpen);
    EXPECT_EQ(manager()->roundCoins, 0);
}

TEST_F(BoardSetupTest, SharedSceneIsTheLatestBoardAndNullOnceItIsGone) {
    startRound();
    InGameMainLayer* first = board();
    eng::RefGuard keep(first);  // so a new board cannot take its address
    root()->addGameLayer(nullptr);
    EXPECT_NE(board(), nullptr);
    EXPECT_NE(board(), first);
    frames(1);
    root()->addMenuLayer(nullptr);
    frames(1);
    // The first board is still alive here, held by keep, so null also shows that an older board
    // does not come back once the latest has gone.
    EXPECT_EQ(InGameMainLayer::sharedScene(), nullptr);
}

}  // namespace
