/*
 * Opens the pause overlay over a running round, by its button, the back key or a trip to the
 * background, and checks what freezes, what each of its buttons does and what is saved. A test
 * starts a round, opens the overlay and then presses buttons found by their picture. Overlay and
 * board are looked up again after a press, because Resume removes the one and Retry or Menu
 * replaces the other. The pause state is spread over the director, the session, the manager and
 * the round, so the tests check them side by side.
 */
#include <string>

#include "board_fixture.h"
#include "eng/key_value_store.h"
#include "eng/menu.h"
#include "eng/progress_timer.h"
#include "screens/pause_layer.h"
#include "shell/entry.h"

namespace {

const std::string kGlow = "ingame_PU_glow.png";

// The ways in are not equal: the back key and the background also set the manager's popup flag,
// while the button leaves it clear.
enum class Opener { Button, BackKey, Background };

class PauseLayerTest : public BoardTest {
protected:
    PauseLayer* overlay() {
        for (eng::Node* c : root()->getChildren()) {
            if (auto* p = dynamic_cast<PauseLayer*>(c)) return p;
        }
        return nullptr;
    }
    // Ends by demanding an overlay, whichever way was used. The assertions return from this
    // function only, so after a failure the calling test still goes on.
    void open(Opener how) {
        switch (how) {
            case Opener::Button: runtime->tap(board()->pauseMenu->getPosition()); break;
            case Opener::BackKey: ASSERT_TRUE(runtime->backKey()); break;
            case Opener::Background:
                // The overlay is looked for only after the return to the foreground, so this
                // covers the whole trip out and back.
                shellEnterBackground();
                frames(30);  // nothing is drawn while in the background
                shellEnterForeground();
                break;
        }
        ASSERT_NE(overlay(), nullptr);
    }
    void tapButton(const std::string& image) {
        // Checked first because the search below needs an overlay to look in.
        ASSERT_NE(overlay(), nullptr);
        eng::MenuItem* b = findButton(overlay(), image);
        ASSERT_NE(b, nullptr) << image;
        runtime->tap(worldCentre(b));
    }
    size_t clicks() { return runtime->audio().effectPlays(kClick); }
    // Opens a store of its own on the directory, so it reads what was saved and not the session's
    // copy in memory.
    static int stored(const std::string& dir, const char* key) { return eng::KeyValueStore(dir).getInteger(key); }
};

TEST_F(PauseLayerTest, PanelAndButtonColumnByFrame) {
    struct Case {
        int w, h;
        bool soundOn;
        const char* dimmer;
        const char* sound;
    };
    // Only the 854 high frame gets the _hd dimmer; 720x1280 has the same shape but takes the plain
    // one. The last case also covers the switch drawn for sound off.
    const Case cases[] = {
        {480, 800, true, "alpha.png", "paused_btn_SOn_1.png"},
        {480, 854, true, "alpha_hd.png", "paused_btn_SOn_1.png"},
        {720, 1280, false, "alpha.png", "paused_btn_SOff_1.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.soundOn ? " on" : " off"));
        startRound(c.w, c.h);
        // Set before opening, because the overlay picks the switch's picture while it is being
        // built.
        session()->isSoundOn = c.soundOn;
        open(Opener::Button);
        PauseLayer* p = overlay();
        EXPECT_TRUE(p->isBackKeyEnabled());
        const eng::Size win = director()->getWinSize();
        const eng::Vec2 middle(win.width / 2, win.height / 2);

        eng::Node* dimmer = nullptr;
        for (eng::Node* child : p->getChildren()) {
            if (child->imageName() == c.dimmer) dimmer = child;
        }
        ASSERT_NE(dimmer, nullptr);
        EXPECT_EQ(dimmer->getPosition(), middle);
        ASSERT_NE(p->pausePanel, nullptr);
        EXPECT_EQ(p->pausePanel->imageName(), "paused_bg.png");
        EXPECT_EQ(p->pausePanel->getPosition(), middle);
        EXPECT_GT(p->pausePanel->getZOrder(), dimmer->getZOrder());

        // Bottom up, each button stepping by its own height and a gap of 6.
        const float x = p->pausePanel->getContentSize().width / 2;
        const char* const column[] = {c.sound, "paused_btn_M_1.png", "paused_btn_rst_1.png", "paused_btn_rs_1.png"};
        // For a button 50 high the four places are 45, 101, 157 and 213, counted from the sound
        // switch at the bottom up to Resume.
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(column[k]);
            eng::MenuItem* item = findButton(p->pausePanel, column[k]);
            ASSERT_NE(item, nullptr);
            eng::Node* menu = item->getParent();
            EXPECT_EQ(menu->getParent(), p->pausePanel);
            // Each button has a menu of its own, so the menu's position is the button's place in
            // the column.
            EXPECT_EQ(menu->getChildrenCount(), 1u);
            EXPECT_FLOAT_EQ(menu->getPositionX(), x);
            EXPECT_FLOAT_EQ(menu->getPositionY(), 45 + k * (item->getContentSize().height + 6));
        }
        // The sound switch takes tag 1001 whatever its state.
        ASSERT_NE(p->pausePanel->getChildByTag(1001), nullptr);
        EXPECT_NE(findButton(p->pausePanel->getChildByTag(1001), c.sound), nullptr);
        EXPECT_EQ(p->pausePanel->getChildByTag(1000), nullptr);
    }
}

TEST_F(PauseLayerTest, EachOpenerFreezesTheClockUntilResume) {
    struct Case {
        Opener how;
        const char* name;
        bool popup;
    };
    const Case cases[] = {{Opener::Button, "button", false},
                          {Opener::BackKey, "back key", true},
                          {Opener::Background, "background", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startRound();
        // Lets two seconds go by first, so the frozen clock has a value other than zero to keep.
        ticks(2);
        open(c.how);
        EXPECT_EQ(screens(), "InGameMainLayer PauseLayer");
        EXPECT_TRUE(director()->isPaused());
        EXPECT_TRUE(session()->isPaused);
        EXPECT_FALSE(session()->isGameRunning);
        EXPECT_FALSE(manager()->isGameActive);
        EXPECT_EQ(manager()->isPopupOpen, c.popup);

        const float bar = board()->timerBar->getPercentage();
        // Four seconds pass under the overlay, yet the elapsed time must stay at 2 and the bar
        // must not move.
        advance(4.0);
        EXPECT_EQ(round().elapsedSeconds, 2);
        EXPECT_EQ(board()->timerBar->getPercentage(), bar);

        const size_t before = clicks();
        tapButton("paused_btn_rs_1.png");
        EXPECT_EQ(clicks() - before, 1u);
        EXPECT_EQ(screens(), "InGameMainLayer");
        EXPECT_FALSE(director()->isPaused());
        // The board's own timers can be paused apart from the director, so both have to be running
        // again after Resume.
        EXPECT_FALSE(director()->scheduler().isTargetPaused(board()));
        EXPECT_FALSE(session()->isPaused);
        EXPECT_TRUE(session()->isGameRunning);
        EXPECT_TRUE(manager()->isGameActive);
        EXPECT_FALSE(manager()->isPopupOpen);
        ticks(2);  // the clock runs again
        // The bar shrinks as time is used up, so a smaller value proves that the clock is running
        // and not just marked as such.
        EXPECT_LT(board()->timerBar->getPercentage(), bar);
    }
}

// The back key resumes like the button, the tile scales included, and also clears the
// exit confirmation's flag.
TEST_F(PauseLayerTest, ResumeDropsAHalfDrawnChain) {
    for (bool byBackKey : {false, true}) {
        SCOPED_TRACE(byBackKey ? "back key" : "button");
        startRound();
        // The last string is row 0, the bottom one: columns 0 and 1 get matching tiles and column
        // 2 a different one, so the drag below can join exactly two.
        paint({"", "", "", "", "", "", "", "rrb"});
        // The finger goes down and moves but is not lifted, which leaves the chain half drawn when
        // the overlay opens.
        runtime->touchDown(1, centre(0, 0));
        runtime->touchMove(1, centre(1, 0));
        ASSERT_EQ(board()->glowSprites.size(), 2u);
        // Without a changed scale here, the check for 1 after resuming would prove nothing.
        ASSERT_NE(tile(0, 0)->getScale(), 1.f);
        ASSERT_EQ(childrenShowing<eng::Sprite>(kGlow), 2u);
        open(Opener::BackKey);
        // Set by hand to tell the two ways of resuming apart: the back key clears it and the
        // button leaves it set.
        manager()->isExitConfirmOpen = true;

        const size_t before = clicks();
        if (byBackKey) {
            EXPECT_TRUE(runtime->backKey());
        } else {
            tapButton("paused_btn_rs_1.png");
        }
        EXPECT_EQ(overlay(), nullptr);
        EXPECT_EQ(clicks() - before, 1u);
        EXPECT_TRUE(board()->glowSprites.empty());
        EXPECT_EQ(childrenShowing<eng::Sprite>(kGlow), 0u);
        // Goes over every visible cell, since resuming must leave no tile scaled, whether or not
        // it was in the chain.
        for (int c = 0; c < InGameMainLayer::kColumns; ++c) {
            for (int r = 0; r < InGameMainLayer::kVisibleRows; ++r)
                EXPECT_EQ(tile(c, r)->getScale(), 1.f) << c << "," << r;
        }
        EXPECT_EQ(manager()->isExitConfirmOpen, !byBackKey);
        EXPECT_TRUE(manager()->isGameActive);
        EXPECT_FALSE(director()->isPaused());
        // Lifts the finger that is still down, so the next pass does not begin with a touch in
        // progress.
        runtime->touchUp(1, centre(1, 0));
    }
}

// Mend: a drag that a pause interrupts ends as a cancel does; after Resume nothing of it is
// left to be scored with the next touch.
TEST_F(PauseLayerTest, APauseEndsTheTouchInProgressWithoutScoringIt) {
    const struct {
        Opener how;
        const char* name;
    } openers[] = {{Opener::Button, "button"}, {Opener::BackKey, "back key"}, {Opener::Background, "background"}};
    for (const auto& o : openers) {
        SCOPED_TRACE(o.name);
        startRound();
        paint({"", "", "", "", "", "", "", "rrb"});
        // The tiles are remembered by address, to show at the end that the same two are still in
        // place and were not cleared and replaced.
        Box* first = tile(0, 0);
        Box* second = tile(1, 0);
        runtime->touchDown(1, centre(0, 0));
        runtime->touchMove(1, centre(1, 0));
        ASSERT_EQ(round().chainLength, 2);
        open(o.how);

        // Checked while the finger is still down, so it is the pause itself that ended the chain
        // and not the lift that follows.
        EXPECT_EQ(round().chainLength, 0);
        EXPECT_EQ(round().chargeChainLength, 0);
        EXPECT_FALSE(round().touchActive);
        EXPECT_FALSE(round().tapArmed);
        EXPECT_TRUE(board()->glowSprites.empty());
        EXPECT_EQ(childrenShowing<eng::Sprite>(kGlow), 0u);
        for (int c : {0, 1}) {
            EXPECT_EQ(roundTile(c, 0)->inChain, 0);
            EXPECT_FALSE(roundTile(c, 0)->visited);
            EXPECT_EQ(tile(c, 0)->getScale(), 1.f);
        }

        // The late lift comes while the overlay is up, and must neither score nor bring the chain
        // back.
        runtime->touchUp(1, centre(1, 0));
        tapButton("paused_btn_rs_1.png");
        ASSERT_EQ(overlay(), nullptr);
        // A new touch on the differing tile: had anything of the old chain survived, lifting here
        // could score it.
        runtime->touchDown(1, centre(2, 0));
        runtime->touchUp(1, centre(2, 0));
        EXPECT_EQ(manager()->currentScore, 0);
        EXPECT_EQ(tile(0, 0), first);
        EXPECT_EQ(tile(1, 0), second);
        EXPECT_EQ(round().successStreak, 0);
    }
}

// Mend: cells the board has emptied, or no board at all, are skipped.
TEST_F(PauseLayerTest, ResumeSkipsEmptyCellsAndAMissingBoard) {
    startRound();
    open(Opener::Button);
    // Emptied while the overlay is open, so that Resume meets missing tiles when it goes over the
    // cells to restore their scale.
    board()->removeTileAt(3, 3);
    board()->removeTileAt(6, 7);
    tapButton("paused_btn_rs_1.png");
    EXPECT_EQ(screens(), "InGameMainLayer");
    EXPECT_FALSE(director()->isPaused());

    // Swaps the board for the menu. The overlay is then added and the director paused by hand,
    // since there is no pause button left to do it.
    root()->addMenuLayer(nullptr);
    ASSERT_EQ(board(), nullptr);
    root()->addChild(PauseLayer::initPauseLayer());
    director()->pause();
    tapButton("paused_btn_rs_1.png");
    EXPECT_EQ(screens(), "MenuLayer");
    EXPECT_FALSE(director()->isPaused());
}

TEST_F(PauseLayerTest, RetryAndMenuLeaveWithoutBankingTheRound) {
    struct Case {
        const char* button;
        int life;
        const char* after;
        bool newBoard;
    };
    // Retry needs a life: with 10 it builds a new board, with 0 it ends at the menu like the Menu
    // button.
    const Case cases[] = {
        {"paused_btn_rst_1.png", 10, "InGameMainLayer", true},
        {"paused_btn_rst_1.png", 0, "MenuLayer", false},
        {"paused_btn_M_1.png", 10, "MenuLayer", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << " life " << c.life);
        startRound();
        session()->progress.global_Life = c.life;
        // Noted before the round is given coins and a score, so anything banked on leaving would
        // show as a difference.
        const int coins = session()->progress.global_TotalCoins;
        const int high = session()->progress.global_HighScore;
        manager()->roundCoins = 40;
        manager()->currentScore = 9000;
        // Turned on so that the check after leaving has something to see switched off.
        session()->switches.splashBonusOn = session()->switches.starBonusOn = session()->switches.destroyerBonusOn =
            true;
        // The back key is used because it sets the popup flag, which gives the later check that it
        // is clear a meaning.
        open(Opener::BackKey);
        ASSERT_EQ(screens(), "InGameMainLayer PauseLayer");
        const bool retry = std::string(c.button) == "paused_btn_rst_1.png";

        const size_t before = clicks();
        tapButton(c.button);
        EXPECT_EQ(screens(), c.after);
        EXPECT_EQ(clicks() - before, 1u);
        EXPECT_FALSE(director()->isPaused());
        EXPECT_FALSE(manager()->isPopupOpen);
        EXPECT_TRUE(manager()->isGameActive);
        EXPECT_FALSE(session()->switches.splashBonusOn || session()->switches.starBonusOn ||
                     session()->switches.destroyerBonusOn);
        // A new board turns the timer switch back on when it is built.
        EXPECT_EQ(session()->switches.timerBonusOn, c.newBoard);
        EXPECT_EQ(board() != nullptr, c.newBoard);
        if (c.newBoard) {
            EXPECT_NE(board()->tipPicture, nullptr);  // a fresh board shows its tip
        }
        // Depends on the button and not on where it leads: Retry without a life also ends at the
        // menu, yet still resets the score and the paused flag.
        if (retry) {
            EXPECT_EQ(manager()->currentScore, 0);
            EXPECT_FALSE(session()->isPaused);
        } else {
            EXPECT_TRUE(session()->isPaused);  // left for the next board to clear
        }
        EXPECT_EQ(session()->progress.global_TotalCoins, coins);
        EXPECT_EQ(session()->progress.global_HighScore, high);
        // The saved values must match as well, so that the round is not banked on disk behind
        // unchanged numbers in memory.
        EXPECT_EQ(stored(dataDir, "TotalCoins"), coins);
        EXPECT_EQ(stored(dataDir, "HighScore"), high);
    }
}

TEST_F(PauseLayerTest, SoundSwitchPressedTwiceSavesEachTimeAndKeepsTheOverlay) {
    startRound();
    open(Opener::Button);
    struct Step {
        int bricks;
        bool soundAfter;
        int shownTag, goneTag;
        const char* picture;
        bool click;
        const char* effectsOp;
        const char* musicOp;
    };
    // The overlay opens with its switch under tag 1001 even when sound is on; from the first press
    // the tag follows the state, 1001 for off and 1000 for on. The two brick counts differ so that
    // each press has a save of its own to show.
    const Step steps[] = {
        {11, false, 1001, 1000, "paused_btn_SOff_1.png", true, "pause-all", "pause"},
        {12, true, 1000, 1001, "paused_btn_SOn_1.png", false, "resume-all", "resume"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.soundAfter ? "on again" : "off");
        // A changed mirror shows on disk only if this press saved.
        session()->progress.global_GoldBricks = s.bricks;
        const size_t before = runtime->audio().events.size();
        tapButton(session()->isSoundOn ? "paused_btn_SOn_1.png" : "paused_btn_SOff_1.png");
        EXPECT_EQ(session()->isSoundOn, s.soundAfter);
        EXPECT_EQ(stored(dataDir, "GoldBricks"), s.bricks);

        eng::Sprite* panel = overlay()->pausePanel;
        eng::Node* shown = panel->getChildByTag(s.shownTag);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(panel->getChildByTag(s.goneTag), nullptr);
        EXPECT_NE(findButton(shown, s.picture), nullptr);
        // The replacement must take the old switch's place at the foot of the column.
        EXPECT_EQ(shown->getPosition(), eng::Vec2(panel->getContentSize().width / 2, 45));
        EXPECT_EQ(shown->getZOrder(), 2);

        const auto& ev = runtime->audio().events;
        // Steps past the click, which comes only when sound is being turned off. Exactly two
        // events must remain, effects before music.
        size_t i = before;
        if (s.click) {
            ASSERT_GT(ev.size(), i);
            EXPECT_TRUE(!ev[i].music && ev[i].op == "play" && ev[i].file == kClick);
            ++i;
        }
        ASSERT_EQ(ev.size(), i + 2);
        EXPECT_EQ(ev[i].op, s.effectsOp);
        EXPECT_TRUE(ev[i + 1].music);
        EXPECT_EQ(ev[i + 1].op, s.musicOp);

        EXPECT_EQ(screens(), "InGameMainLayer PauseLayer");
        // The switch changes the sound only; the round underneath stays paused.
        EXPECT_TRUE(director()->isPaused());
    }
}

}  // namespace
