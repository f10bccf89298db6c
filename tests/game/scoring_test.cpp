/*
 * Checks chain scores, the search for a group of three, the idle hint and the shuffle of a blocked
 * board. Each test begins with a round painted without groups, so that the tiles it places form
 * the only group. Some tests set the round's fields and call its methods directly through run,
 * while others drag tiles or let the clock tick to reach the same rules from outside.
 */
#include <string>
#include <vector>

#include "board_fixture.h"
#include "eng/ref_array.h"
#include "model/random48.h"
#include "session/session.h"

namespace {

using Cell = std::pair<int, int>;

class ScoringTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        startRound();
        paintWithoutGroups();
    }
    std::vector<Cell> hintCells() { return round().hintTiles; }
    // Judged by running actions alone, so a tile that is still falling would count as blinking
    // too.
    bool blinking(int c, int r) { return tile(c, r)->getNumberOfRunningActions() > 0; }
    // A shuffle waits on the board layer itself.
    bool shuffleWaiting() { return board()->getNumberOfRunningActions() > 0; }
};

TEST_F(ScoringTest, ChainScoresByLengthAndDoubleInTheInsaneBonus) {
    struct Case {
        int n, normal, insane;
    };
    // Fewer than three tiles score nothing. Three and four give 60 a tile, five give 100 a tile,
    // and from 13 on each further tile adds 60: twenty score 1780 + 7 x 60 = 2200. The insane
    // score is twice the normal one in each row.
    const Case cases[] = {
        {0, 0, 0},        {2, 0, 0},        {3, 180, 360},    {4, 240, 480},    {5, 500, 1000},   {6, 660, 1320},
        {12, 1620, 3240}, {13, 1780, 3560}, {14, 1840, 3680}, {20, 2200, 4400}, {63, 4780, 9560},
    };
    for (const Case& c : cases) {
        for (bool insane : {false, true}) {
            SCOPED_TRACE(std::to_string(c.n) + (insane ? " insane" : ""));
            // Starting from 1000 shows that the points are added to the score and do not replace
            // it.
            manager()->currentScore = 1000;
            round().insaneBonusOn = insane;
            round().scoredChainLength = c.n;
            run([](Round& r) { r.ScoreValue(); });
            EXPECT_EQ(manager()->currentScore, 1000 + (insane ? c.insane : c.normal));
        }
    }
}

TEST_F(ScoringTest, ADrawnChainOfTwentyScores) {
    // Along row 0, back along row 1, along row 2: each step in line with the last.
    std::vector<Cell> path;
    for (int c = 0; c < 7; ++c) path.push_back({c, 0});
    for (int c = 6; c >= 0; --c) path.push_back({c, 1});
    for (int c = 0; c < 6; ++c) path.push_back({c, 2});
    ASSERT_EQ(path.size(), 20u);
    for (bool insane : {false, true}) {
        SCOPED_TRACE(insane ? "insane" : "normal");
        manager()->currentScore = 0;
        // Painted again for each pass, since the drag before it used the tiles up.
        for (const Cell& c : path) place(c.first, c.second, "brown");
        round().insaneBonusOn = insane;
        drag(path);
        EXPECT_EQ(manager()->currentScore, insane ? 4400 : 2200);
        round().insaneBonusOn = false;
    }
}

struct GroupCase {
    const char* name;
    std::vector<std::pair<Cell, const char*>> tiles;  // over a board without groups
    bool group;
    // Compared in order: the tile that touches both others comes first, then its neighbour one row
    // up, then the one a column to the right, then those on the opposite sides. An empty list
    // means a blocked board.
    std::vector<Cell> hint;
};

TEST_F(ScoringTest, GroupsOfThreeAndBlockedBoards) {
    const GroupCase cases[] = {
        {"a vertical line", {{{0, 0}, "red"}, {{0, 1}, "red"}, {{0, 2}, "red"}}, true, {{0, 1}, {0, 2}, {0, 0}}},
        {"an L around its corner",
         {{{3, 3}, "grey"}, {{3, 4}, "grey"}, {{4, 3}, "grey"}},
         true,
         {{3, 3}, {3, 4}, {4, 3}}},
        {"a row of three", {{{1, 5}, "red"}, {{2, 5}, "red"}, {{3, 5}, "red"}}, true, {{2, 5}, {3, 5}, {1, 5}}},
        {"a diagonal", {{{1, 1}, "brown"}, {{2, 2}, "brown"}, {{3, 3}, "brown"}}, false, {}},
        {"a pair with its third in the spawn row", {{{2, 7}, "red"}, {{3, 7}, "red"}, {{2, 8}, "red"}}, false, {}},
        {"power tiles of one id",
         {{{5, 0}, "TimerTile"}, {{5, 1}, "TimerTile"}, {{6, 0}, "TimerTile"}},
         true,
         {{5, 0}, {5, 1}, {6, 0}}},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        paintWithoutGroups();
        for (const auto& [cell, name] : c.tiles) place(cell.first, cell.second, name);
        // Drops a shuffle left waiting by an earlier blocked case, which would otherwise be taken
        // for one started by this case.
        board()->stopAllActions();
        run([](Round& r) { r.checkgridIsBlockd(0); });
        EXPECT_EQ(hintCells(), c.hint);
        EXPECT_EQ(shuffleWaiting(), !c.group);
    }
}

TEST_F(ScoringTest, TheHintBlinksAfterFiveIdleSecondsAndNotDuringATouch) {
    struct Case {
        int idle;
        bool touching;
        bool blinks;
    };
    const Case cases[] = {{4, false, false}, {5, false, true}, {9, false, true}, {5, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.idle) + (c.touching ? " touching" : ""));
        paintWithoutGroups();
        place(0, 0, "red");
        place(0, 1, "red");
        place(0, 2, "red");
        round().lastTouchEndSecond = 10;
        // Idle time is the clock less the second of the last touch end. With 10 as that second, 14
        // is too early and 15 starts the blinking.
        round().elapsedSeconds = 10 + c.idle;
        round().touchActive = c.touching;
        run([](Round& r) { r.checkgridIsBlockd(0); });
        for (const Cell& cell : std::vector<Cell>{{0, 0}, {0, 1}, {0, 2}}) {
            EXPECT_EQ(blinking(cell.first, cell.second), c.blinks);
        }
        EXPECT_FALSE(blinking(0, 3));
        round().touchActive = false;
    }
}

TEST_F(ScoringTest, TheClockShowsTheHintFromTheFifthIdleTick) {
    place(0, 0, "red");
    place(0, 1, "red");
    place(0, 2, "red");
    ticks(4);
    EXPECT_FALSE(blinking(0, 1));
    ticks(1);
    EXPECT_TRUE(blinking(0, 1));
    // Three blinks over a second, then the tile is shown again.
    bool hidden = false;
    for (int i = 0; i < 60; ++i) {
        frames(1);
        // Looked at on every frame and remembered, because a blink hides the tile for only part of
        // the second.
        hidden = hidden || !tile(0, 1)->isVisible();
    }
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(tile(0, 1)->isVisible());
}

TEST_F(ScoringTest, ABlockedBoardIsShuffledWithinEachColumn0_8SecondsLater) {
    paintWithoutGroups();
    run([](Round& r) { r.checkgridIsBlockd(0); });
    ASSERT_TRUE(shuffleWaiting());
    Box* before[7][9];
    for (int c = 0; c < 7; ++c) {
        for (int r = 0; r < 9; ++r) before[c][r] = tile(c, r);
    }
    Session::current()->random.seed(4242);  // so the shuffle's draws can be replayed here
    // A wait of 0.8 s is 48 frames, so after 47 the tiles must not have moved.
    frames(47);
    EXPECT_EQ(tile(0, 0), before[0][0]);
    frames(1);

    Random48 replay;
    replay.seed(4242);
    Box* expected[7][9];
    std::copy(&before[0][0], &before[0][0] + 63, &expected[0][0]);
    for (int c = 0; c < 7; ++c) {
        // Repeats the shuffle with the same draws: one per visible cell, column by column, each
        // swapping the cell with a row from 0 to 7 of its own column. The loop order has to match
        // or the draws go to other cells. Row 8 is not touched.
        for (int r = 0; r < 8; ++r) std::swap(expected[c][r], expected[c][replay.next() % 8]);
    }
    bool moved = false;
    for (int c = 0; c < 7; ++c) {
        for (int r = 0; r < 9; ++r) {
            EXPECT_EQ(tile(c, r), expected[c][r]) << c << "," << r;
            // Tiles must also sit where their new cell is: column 2, row 3 is at 77 + 110 = 187
            // and 145 + 165 = 310.
            EXPECT_EQ(tile(c, r)->getPosition(), eng::Vec2(77.0f + 55 * c, 145.0f + 55 * r));
            moved = moved || tile(c, r) != before[c][r];
        }
    }
    // Guards against a shuffle that changes nothing.
    EXPECT_TRUE(moved);
}

}  // namespace
