/*
 * Drives a live round by ticks and frames and checks what the clock brings about: the falling bar,
 * the end at the sixtieth tick, the coins and score band, the sweep up to the result screen, and
 * the insane bonus on its own one-second timer. Tests either let real time pass or write into the
 * round's state first, then read the outcome from the board's children, the manager, the session
 * and the calls and sounds the host recorded. A flurry event marks the end of a round. Frame
 * counts rest on sixty frames to a second.
 */
#include <string>
#include <vector>

#include "board_fixture.h"
#include "eng/actions.h"
#include "eng/particle_system.h"
#include "eng/progress_timer.h"
#include "eng/user_default.h"
#include "screens/game_over_layer.h"
#include "shell/entry.h"

namespace {

const std::string kInsaneSound = "Sounds/DIWALI Insane Bonus.mp3";

class RoundClockTest : public BoardTest {
protected:
    // Runs the clock to just before the sixtieth tick, then through it.
    void runToTimeUp() {
        // Writing 59 leaves one real tick to reach 60, so the whole end-of-round path runs at
        // once. The bar misses the skipped ticks, which is why the bar tests let every tick pass.
        round().elapsedSeconds = 59;
        ticks(1);
    }
    size_t flurry() { return runtime->host().callsTo("sendFlurryEvent"); }
    // Searches from the newest call back, because several rounds may share one host. With no such
    // call the result is empty and matches no band label.
    std::string lastFlurry() {
        for (auto it = runtime->host().calls.rbegin(); it != runtime->host().calls.rend(); ++it) {
            if (it->method == "sendFlurryEvent") return it->arg;
        }
        return {};
    }
    // Looks only among the root's direct children. Null until the result screen is added, which
    // the sweep test uses as its stop condition.
    GameOverLayer* result() {
        for (eng::Node* n : root()->getChildren()) {
            if (auto* g = dynamic_cast<GameOverLayer*>(n)) return g;
        }
        return nullptr;
    }
    bool pauseOverlayUp() { return screens().find("PauseLayer") != std::string::npos; }
    // A chain of three in column 0: a successful touch.
    void succeed() {
        // The three cells are painted anew on each call, so the drag is a valid chain whatever the
        // last one left in column 0.
        for (int r = 0; r < 3; ++r) place(0, r, "red");
        drag({{0, 0}, {0, 1}, {0, 2}});
    }
    // One cell is too short for a chain, so this touch ends without success.
    void fail() { drag({{0, 0}}); }
    size_t effectStops() {
        size_t n = 0;
        // Music stops are left out. The count runs over all recorded events, so tests compare it
        // before and after a step.
        for (const auto& e : runtime->audio().events) n += (!e.music && e.op == "stop") ? 1 : 0;
        return n;
    }
};

// Mend: on the frames outside the layout table the bar stayed full all round.
TEST_F(RoundClockTest, TheBarFallsOnEveryFrame) {
    struct Case {
        int w, h;
        // Gates the lowering of the expected value: a frame marked false would be held to a full
        // bar of 100.
        bool falls;
    };
    const Case cases[] = {{320, 480, true},   {480, 800, true},  {480, 854, true},
                          {800, 1232, true},  {720, 1280, true}, {800, 1280, true},
                          {1080, 1920, true}, {600, 1024, true}, {1080, 2400, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        startRound(c.w, c.h);
        ticks(3);
        float expected = 100;
        // Subtracted once per tick, since the comparison is exact and the float rounding has to
        // build up in the same steps. Three ticks leave about 95.
        for (int i = 0; i < 3 && c.falls; ++i) expected -= 1.6666666f;
        EXPECT_EQ(board()->timerBar->getPercentage(), expected);
    }
}

TEST_F(RoundClockTest, AnUnlistedFrameEmptiesTheBarAndEndsAtSixty) {
    startRound(600, 1024);
    ticks(59);
    // After 59 ticks the round must still be running with nothing sent; the next tick alone ends
    // it.
    EXPECT_EQ(flurry(), 0u);
    EXPECT_TRUE(manager()->isGameActive);
    ticks(1);
    EXPECT_EQ(flurry(), 1u);
    EXPECT_FALSE(manager()->isGameActive);
    // Sixty steps of 1.6666666 come to slightly less than 100, and each one rounds, so the end is
    // near zero and needs a tolerance.
    EXPECT_NEAR(board()->timerBar->getPercentage(), 0, 1e-3);
}

TEST_F(RoundClockTest, ARoundOnAListedFrameEmptiesTheBar) {
    startRound(480, 854);
    ticks(60);
    EXPECT_NEAR(board()->timerBar->getPercentage(), 0, 1e-3);
    EXPECT_EQ(flurry(), 1u);
}

TEST_F(RoundClockTest, AClockSetBackBySevenAtTheThirdTickRunsSixtyFourMore) {
    startRound();
    ticks(3);
    // Three ticks less seven gives -4, so the count may go below zero. From -4 it takes 64 ticks
    // to reach 60.
    round().elapsedSeconds -= 7;
    ASSERT_EQ(round().elapsedSeconds, -4);
    int more = 0;
    // The limit of 100 makes a clock that never ends fail the comparison below instead of hanging
    // the test.
    while (flurry() == 0 && more < 100) {
        ticks(1);
        ++more;
    }
    EXPECT_EQ(more, 64);
}

TEST_F(RoundClockTest, TimeUpEndsTheRoundAndSavesIt) {
    startRound();
    // Until time-up this field counts successful touches; the last tick turns it into the reward.
    // Twelve lies in the 5 to 16 band, which pays 25.
    manager()->roundCoins = 12;
    manager()->currentScore = 777;
    session()->progress.global_HighScore = 31;  // a mirror the time-up saves and reads back
    runToTimeUp();
    InGameMainLayer* b = board();
    EXPECT_EQ(lastFlurry(), "0 to 50000");
    EXPECT_EQ(b->insaneIndicator, nullptr);
    EXPECT_EQ(childrenShowing<eng::Sprite>("ingame_PU_in.png"), 0u);
    EXPECT_FALSE(manager()->isGameActive);
    EXPECT_FALSE(session()->isGameRunning);
    EXPECT_FALSE(b->isScheduled("countDown"));
    EXPECT_EQ(b->round().coinReward, 25);
    EXPECT_EQ(manager()->roundCoins, 25);
    // The score of 777 is higher than 31, yet the stored high score stays: the time-up save does
    // not bank the round's score.
    EXPECT_EQ(eng::userDefault()->getInteger("HighScore", 0), 31);
    EXPECT_EQ(session()->progress.global_HighScore, 31);

    // Without this flag the loop would pass when no child shows the picture.
    bool found = false;
    for (eng::Node* n : b->getChildren()) {
        if (n->imageName() != "Tup.png") continue;
        found = true;
        EXPECT_EQ(n->getTag(), InGameMainLayer::kCueTag);
        EXPECT_EQ(n->getZOrder(), 100);
        EXPECT_FLOAT_EQ(n->getScale(), 1.3f);
        EXPECT_EQ(n->getPosition(), eng::Vec2(240, 400));
    }
    EXPECT_TRUE(found);
    // The round takes no more touches.
    place(0, 0, "red");
    runtime->touchDown(1, centre(0, 0));
    EXPECT_FALSE(roundTile(0, 0)->visited);
    runtime->touchUp(1, centre(0, 0));
}

TEST_F(RoundClockTest, TheTimeUpPictureFadesInFromNothing) {
    startRound();
    runToTimeUp();
    // Asserted first so that the loop below is sure to examine a picture. No frame has passed
    // since the tick, so the fade is still at its start.
    ASSERT_EQ(childrenShowing<eng::Sprite>("Tup.png"), 1u);
    for (eng::Node* n : board()->getChildren()) {
        if (n->imageName() == "Tup.png") {
            EXPECT_EQ(int(n->getOpacity()), 0);
        }
    }
}

TEST_F(RoundClockTest, CoinsAndScoreBandsAtTheirEdges) {
    struct Case {
        int touches, coins, score;
        const char* band;
    };
    // Each pair of rows sits on both sides of an edge. Four touches pay nothing and five pay 25;
    // 44 pay 124, 45 pay 125, and 300 still pay 125. A score of 50000 belongs to the lowest band
    // and 50001 to the next.
    const Case cases[] = {
        {4, 0, 50000, "0 to 50000"},         {5, 25, 50001, "50000 - 100000"},     {16, 25, 100000, "50000 - 100000"},
        {17, 30, 100001, "100001 - 200000"}, {44, 124, 200000, "100001 - 200000"}, {45, 125, 200001, "above 200001"},
        {300, 125, 0, "0 to 50000"},
    };
    bootToMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.touches);
        newRound();
        // Both values must be in place before the last tick, which reads them for the reward and
        // the band.
        manager()->roundCoins = c.touches;
        manager()->currentScore = c.score;
        runToTimeUp();
        EXPECT_EQ(manager()->roundCoins, c.coins);
        EXPECT_EQ(lastFlurry(), c.band);
    }
}

TEST_F(RoundClockTest, TheSweepTakesTheVisibleTilesOnePerFrameThenFireworksThenTheResult) {
    startRound();
    session()->isSoundOn = false;  // the fireworks play all the same
    manager()->currentScore = 4321;
    std::vector<Box*> spawn;
    // Row 8 lies above the eight visible rows. The pointers are kept to show later that the sweep
    // left these very tiles alone.
    for (int c = 0; c < 7; ++c) spawn.push_back(tile(c, 8));
    runToTimeUp();
    const size_t fireworksBefore = runtime->audio().effectPlays("Sounds/fireworksK4.mp3");

    auto sweepMarks = [&] {
        // Tiles can show the same picture and are counted among the sprites too, so they are taken
        // off to leave only the marks.
        return childrenShowing<eng::Sprite>("ingame_tile_5.png") - childrenShowing<Box>("ingame_tile_5.png");
    };
    int frame = 0;
    int firstSwept = 0, lastSwept = 0;
    std::vector<int> fireworkFrames;
    std::vector<eng::Vec2> fireworkPlaces;
    int resultFrame = 0;
    size_t fireworkParticles = 0;
    // Gives up after twelve seconds, so a result screen that never comes fails the checks below
    // instead of looping forever.
    while (frame < 12 * 60 && !resultFrame) {
        const size_t tilesBefore = boxChildren().size();
        frames(1);
        ++frame;
        const size_t tilesNow = boxChildren().size();
        if (tilesNow < tilesBefore) {
            EXPECT_EQ(tilesBefore - tilesNow, 1u) << frame;
            if (!firstSwept) firstSwept = frame;
            lastSwept = frame;
        }
        const size_t f = childrenShowing<eng::ParticleSystem>("Fireworks_impact.plist");
        // A rise in the number of particle systems means that a new firework began on this frame.
        if (f > fireworkParticles) {
            fireworkFrames.push_back(frame);
            eng::Vec2 newest;  // children of one z keep their arrival order
            for (eng::Node* n : board()->getChildren()) {
                if (n->imageName() == "Fireworks_impact.plist") newest = n->getPosition();
            }
            fireworkPlaces.push_back(newest);
        }
        // Stored on every frame, also when the count drops, so the next firework still shows as a
        // rise after an older one has gone.
        fireworkParticles = f;
        if (result()) resultFrame = frame;
    }
    // 2.5 s of the time-up picture and a second's wait, then one tile a frame.
    EXPECT_EQ(firstSwept, 150 + 60);
    // Seven columns of eight visible rows make 56 tiles; one per frame puts 55 frames between the
    // first and the last.
    EXPECT_EQ(lastSwept - firstSwept, 55);
    EXPECT_EQ(sweepMarks(), 56u);
    EXPECT_EQ(boxChildren().size(), 7u);
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(tile(c, 8), spawn[size_t(c)]);
        for (int r = 0; r < 8; ++r) EXPECT_EQ(tile(c, r), nullptr);
    }
    // The 57th step finds the list empty and starts the fireworks, a second apart.
    ASSERT_EQ(fireworkFrames.size(), 3u);
    EXPECT_EQ(fireworkFrames[0], lastSwept + 1);
    EXPECT_EQ(fireworkFrames[1] - fireworkFrames[0], 60);
    EXPECT_EQ(fireworkFrames[2] - fireworkFrames[1], 60);
    EXPECT_EQ(fireworkPlaces, (std::vector<eng::Vec2>{{375, 400}, {175, 300}, {300, 250}}));
    // Three fireworks share a single play of the sound.
    EXPECT_EQ(runtime->audio().effectPlays("Sounds/fireworksK4.mp3") - fireworksBefore, 1u);
    // The result screen about 9.5 s after the sixtieth tick, over the board.
    EXPECT_EQ(resultFrame - fireworkFrames[2], 180);
    // Adding the steps up: first tile at frame 210, last at 265, fireworks at 266, 326 and 386,
    // result at 566, or about 9.43 s.
    EXPECT_GT(resultFrame, int(9.3 * 60));
    EXPECT_LT(resultFrame, int(9.6 * 60));
    ASSERT_NE(result(), nullptr);
    EXPECT_EQ(result()->score, 4321);
    EXPECT_EQ(result()->getZOrder(), 10);
    EXPECT_EQ(screens(), "InGameMainLayer GameOverLayer");
}

TEST_F(RoundClockTest, NeitherTheBackKeyNorTheBackgroundOpenThePauseAfterTimeUp) {
    startRound();
    runToTimeUp();
    // Into the time-up picture, the sweep and the fireworks.
    for (double wait : {0.1, 3.6, 2.0}) {
        SCOPED_TRACE(wait);
        // The waits add up to 0.1, 3.7 and 5.7 s. The picture lasts 2.5 s, the sweep runs from 3.5
        // to about 4.4 s, and the fireworks follow.
        advance(wait);
        runtime->backKey();
        EXPECT_FALSE(pauseOverlayUp());
        shellEnterBackground();
        EXPECT_FALSE(pauseOverlayUp());
        shellEnterForeground();
    }
    // This brings the total to 9.7 s, past the 9.43 s at which the result screen appears.
    advance(4.0);
    EXPECT_NE(result(), nullptr);
    EXPECT_FALSE(pauseOverlayUp());
}

TEST_F(RoundClockTest, FiveSuccessfulTouchesInARowStartTheInsaneBonusASecondLater) {
    startRound();
    InGameMainLayer* b = board();
    for (int i = 0; i < 4; ++i) succeed();
    EXPECT_EQ(b->round().successStreak, 4);
    EXPECT_FALSE(b->isScheduled("extraCountDown"));
    succeed();
    // The fifth touch only starts the timer. The bonus itself comes on at the timer's first call,
    // sixty frames later, hence the checks at 59 and 60.
    EXPECT_TRUE(b->isScheduled("extraCountDown"));
    EXPECT_FALSE(b->round().insaneBonusOn);
    EXPECT_EQ(b->round().streakFirstSecond, 0);
    frames(59);
    EXPECT_FALSE(b->round().insaneBonusOn);
    frames(1);
    EXPECT_TRUE(b->round().insaneBonusOn);
    EXPECT_TRUE(b->insaneIndicator->isVisible());
    EXPECT_NE(b->insaneBlink, nullptr);
    EXPECT_EQ(runtime->audio().effectPlays(kInsaneSound), 1u);
    // The bonus scores double.
    const int before = manager()->currentScore;
    succeed();
    // A chain of three normally scores 180.
    EXPECT_EQ(manager()->currentScore - before, 360);
}

// Mend: with the clock set below -10 by timer tiles the streak's time condition could exceed
// 10 and drop the streak; every fifth successful touch in a row starts the bonus.
TEST_F(RoundClockTest, TheFifthSuccessfulTouchStartsTheBonusWhateverTheClockSays) {
    for (int clock : {-25, -11, 0, 40}) {
        SCOPED_TRACE(clock);
        startRound();
        InGameMainLayer* b = board();
        // Set before the first touch, because the streak records the clock's value when it begins.
        // The highest case, 40, is far enough from 60 that the round does not end during the wait.
        b->round().elapsedSeconds = clock;
        for (int i = 0; i < 5; ++i) succeed();
        EXPECT_EQ(b->round().successStreak, 5);
        EXPECT_EQ(b->round().streakFirstSecond, clock);
        EXPECT_TRUE(b->isScheduled("extraCountDown"));
        frames(60);
        EXPECT_TRUE(b->round().insaneBonusOn);
    }
}

TEST_F(RoundClockTest, TheBonusEndsAtTheFifthTickWithoutATouchEnd) {
    startRound();
    InGameMainLayer* b = board();
    for (int i = 0; i < 5; ++i) succeed();
    const size_t stopsBefore = effectStops();
    frames(60);
    ASSERT_TRUE(b->round().insaneBonusOn);
    frames(60 * 3);
    EXPECT_TRUE(b->round().insaneBonusOn);
    // The sound plays at the first tick, which turns the bonus on, and at the three after it. The
    // fifth tick ends the bonus.
    EXPECT_EQ(runtime->audio().effectPlays(kInsaneSound), 4u);  // again at every tick
    frames(60);
    EXPECT_FALSE(b->round().insaneBonusOn);
    EXPECT_FALSE(b->isScheduled("extraCountDown"));
    EXPECT_FALSE(b->insaneIndicator->isVisible());
    EXPECT_EQ(b->insaneBlink, nullptr);
    EXPECT_EQ(b->insaneIndicator->getNumberOfRunningActions(), 0u);
    // The ending clears the streak, so five new successes are needed before the timer is scheduled
    // again.
    EXPECT_EQ(b->round().successStreak, 0);
    EXPECT_EQ(effectStops() - stopsBefore, 1u);
    // It can start again in the same round.
    for (int i = 0; i < 5; ++i) succeed();
    frames(60);
    EXPECT_TRUE(b->round().insaneBonusOn);
}

TEST_F(RoundClockTest, AFailedTouchEndsTheBonusAtTheSecondTickAfterIt) {
    for (bool soundOn : {true, false}) {
        SCOPED_TRACE(soundOn ? "sound on" : "sound off");
        startRound();
        session()->isSoundOn = soundOn;
        InGameMainLayer* b = board();
        for (int i = 0; i < 5; ++i) succeed();
        frames(60);
        ASSERT_TRUE(b->round().insaneBonusOn);
        fail();
        // Taken after the failed touch, so that only the stop made by the bonus ending is counted.
        const size_t stopsBefore = effectStops();
        frames(60);
        EXPECT_TRUE(b->round().insaneBonusOn);
        // The first tick after the failure only counts; the second ends the bonus and puts the
        // count back to 0.
        EXPECT_EQ(b->round().ticksAfterStreak, 1);
        frames(60);
        EXPECT_FALSE(b->round().insaneBonusOn);
        EXPECT_EQ(b->round().ticksAfterStreak, 0);
        EXPECT_FALSE(b->insaneIndicator->isVisible());
        // This ending stops the sound whatever the switch says.
        EXPECT_EQ(effectStops() - stopsBefore, 1u);
    }
}

TEST_F(RoundClockTest, ACountLeftAtOneEndsTheNextBreaksBonusAtItsFirstTick) {
    startRound();
    InGameMainLayer* b = board();
    for (int i = 0; i < 5; ++i) succeed();
    frames(60);
    fail();
    frames(60);
    ASSERT_EQ(b->round().ticksAfterStreak, 1);
    succeed();  // the streak starts again and the count stays
    frames(60);
    EXPECT_TRUE(b->round().insaneBonusOn);
    EXPECT_EQ(b->round().ticksAfterStreak, 1);
    fail();
    // This is only the fourth tick since the bonus was scheduled, so it is the count left at 1
    // that ends it, not the usual end at the fifth tick.
    frames(60);
    EXPECT_FALSE(b->round().insaneBonusOn);
}

TEST_F(RoundClockTest, ABonusRunningAtTimeUpStopsAndItsIndicatorGoes) {
    startRound();
    InGameMainLayer* b = board();
    for (int i = 0; i < 5; ++i) succeed();
    frames(60);
    ASSERT_TRUE(b->round().insaneBonusOn);
    runToTimeUp();
    EXPECT_FALSE(b->isScheduled("extraCountDown"));
    EXPECT_EQ(b->insaneIndicator, nullptr);
    // A running bonus plays its sound at every tick, so two seconds without a new play show that
    // its timer has really stopped.
    const size_t plays = runtime->audio().effectPlays(kInsaneSound);
    frames(120);
    EXPECT_EQ(runtime->audio().effectPlays(kInsaneSound), plays);
}

}  // namespace
