/*
 * Checks the tip shown when a game layer is added and the pause overlay opened by the on-screen
 * button or the back key. Each test boots to the menu or starts a round through the fixture, then
 * drives the game with taps, key presses and stepped time. Results are read from the sprites and
 * from the flags that session, manager and director each hold. A pause that fired twice would show
 * up as two overlays under the root.
 */
#include <string>

#include "board_fixture.h"
#include "eng/menu.h"
#include "screens/pause_layer.h"

namespace {

const std::string kClick = "Sounds/MATCH 3 BUTTON.mp3";

class TipsTest : public BoardTest {
protected:
    // Looks only at direct children of the root and picks them by dynamic type.
    size_t pauseOverlays() {
        size_t n = 0;
        for (eng::Node* c : root()->getChildren()) n += dynamic_cast<PauseLayer*>(c) ? 1 : 0;
        return n;
    }
    eng::Vec2 pauseButton() { return board()->pauseMenu->getPosition(); }
    // isPopupOpen is left out because the two ways in differ: the button leaves it false, the back
    // key sets it.
    void expectPaused() {
        EXPECT_EQ(pauseOverlays(), 1u);
        EXPECT_TRUE(session()->isPaused);
        EXPECT_FALSE(session()->isGameRunning);
        EXPECT_FALSE(manager()->isGameActive);
        EXPECT_TRUE(director()->isPaused());
        EXPECT_TRUE(director()->scheduler().isTargetPaused(board()));
    }
};

TEST_F(TipsTest, TheTipIsShownOverAShadeChosenByTheFrameHeight) {
    struct Case {
        int w, h;
        const char* shade;
    };
    // The first two sizes share a width, so only the height can decide. 1280 gets the plain shade
    // although it is taller than 854, so this is no simple "taller than" rule.
    const Case cases[] = {{480, 854, "alpha_hd.png"}, {480, 800, "alpha.png"}, {720, 1280, "alpha.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        bootToMenuAt(c.w, c.h, 1700000000);
        root()->addGameLayer(nullptr);
        InGameMainLayer* b = board();
        const eng::Size win = director()->getWinSize();
        for (eng::Sprite* s : {b->tipShade, b->tipPicture}) {
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->getZOrder(), 500);
            EXPECT_EQ(s->getPosition(), eng::Vec2(win.width / 2, win.height / 2));
        }
        EXPECT_EQ(b->tipShade->imageName(), c.shade);
        EXPECT_EQ(b->tipShade->getTag(), InGameMainLayer::kTipShadeTag);
        EXPECT_EQ(b->tipPicture->getTag(), InGameMainLayer::kTipPictureTag);
        // Both fade out over the last half second.
        advance(2.5);
        EXPECT_EQ(b->tipPicture->getOpacity(), 255);
        // Halfway through the half-second fade half of 255 is left, about 127; the tolerance of 2
        // covers frame steps.
        advance(0.25);
        EXPECT_NEAR(b->tipPicture->getOpacity(), 127, 2);
        EXPECT_NEAR(b->tipShade->getOpacity(), 127, 2);
    }
}

TEST_F(TipsTest, OneTipARoundInACycleOfSeven) {
    bootToMenu();
    // Nine rounds go past the wrap: round 7 shows tip 7 and leaves the index at 0, round 8 shows
    // tip 1 again.
    for (int round = 1; round <= 9; ++round) {
        SCOPED_TRACE(round);
        root()->addGameLayer(nullptr);
        const int expected = (round - 1) % 7 + 1;
        EXPECT_EQ(board()->tipPicture->imageName(), "tips_" + std::to_string(expected) + ".png");
        advance(3.1);
        EXPECT_EQ(session()->tipIndex, round % 7);
    }
}

TEST_F(TipsTest, ThePauseButtonPausesTheRoundOnce) {
    startRound();
    ticks(2);
    const size_t clicks = runtime->audio().effectPlays(kClick);
    runtime->tap(pauseButton());
    expectPaused();
    EXPECT_EQ(runtime->audio().effectPlays(kClick) - clicks, 1u);
    EXPECT_FALSE(manager()->isPopupOpen);

    // Already paused: a second press does nothing, and the clock has stopped.
    runtime->tap(pauseButton());
    EXPECT_EQ(pauseOverlays(), 1u);
    EXPECT_EQ(runtime->audio().effectPlays(kClick) - clicks, 1u);
    advance(3.0);
    // Still the two seconds from ticks(2), although three more have passed.
    EXPECT_EQ(round().elapsedSeconds, 2);
}

TEST_F(TipsTest, ThePauseButtonDoesNothingWhileTheRoundIsNotActive) {
    startRound();
    manager()->isGameActive = false;
    const size_t clicks = runtime->audio().effectPlays(kClick);
    // Called directly, so the check inside the handler is what gets tested.
    board()->callPause(nullptr);
    EXPECT_EQ(pauseOverlays(), 0u);
    EXPECT_FALSE(session()->isPaused);
    EXPECT_EQ(runtime->audio().effectPlays(kClick), clicks);
}

TEST_F(TipsTest, TheBackKeyPausesWithoutASoundAndOnlyOnce) {
    startRound();
    const size_t clicks = runtime->audio().effectPlays(kClick);
    EXPECT_TRUE(runtime->backKey());
    expectPaused();
    EXPECT_TRUE(manager()->isPopupOpen);
    EXPECT_EQ(runtime->audio().effectPlays(kClick), clicks);
    // With the overlay up the board leaves the key alone (the overlay has its own).
    board()->onBackKey();
    EXPECT_EQ(pauseOverlays(), 1u);
}

TEST_F(TipsTest, TheBackKeyDoesNothingBeforePlayBegins) {
    bootToMenu();
    root()->addGameLayer(nullptr);
    // The steps add up, so the key is pressed 0.5, 3.3 and 4.3 seconds after the layer is added.
    for (double step : {0.5, 2.8, 1.0}) {  // the tip, the drop-in, the ready cue
        advance(step);
        SCOPED_TRACE(director()->gameTime());
        ASSERT_FALSE(board()->isTouchEnabled());
        runtime->backKey();
        EXPECT_EQ(pauseOverlays(), 0u);
        EXPECT_FALSE(manager()->isPopupOpen);
    }
}

}  // namespace
