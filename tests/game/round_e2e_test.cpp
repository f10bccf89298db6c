// A whole round through the real game on the headless host: menu, Play, real drags to
// the result screen, then a fresh launch on the same data folder.
#include <algorithm>
#include <string>
#include <vector>

#include "board/box.h"
#include "board/in_game_main_layer.h"
#include "eng/key_value_store.h"
#include "eng/label.h"
#include "eng/menu.h"
#include "eng/sprite.h"
#include "game_fixture.h"
#include "screens/game_over_layer.h"

namespace {

const std::string kInsaneSound = "Sounds/DIWALI Insane Bonus.mp3";

using Cell = std::pair<int, int>;

// Plays by looking at the board: kinds and colours come from the round's grid, touch points from
// the board's tiles. The test can therefore play whatever tiles the game deals, without painting
// any.
class RoundEndToEndTest : public GameTest {
protected:
    InGameMainLayer* board() { return InGameMainLayer::sharedScene(); }
    Round& round() { return board()->round(); }
    GameOverLayer* result() {
        for (eng::Node* c : root()->getChildren()) {
            if (auto* g = dynamic_cast<GameOverLayer*>(c)) return g;
        }
        return nullptr;
    }
    bool boardHasChild(const std::string& image) {
        for (eng::Node* c : board()->getChildren()) {
            if (c->imageName() == image) return true;
        }
        return false;
    }
    // Gives the touch point for the tile now in the cell, so it should be asked for after falling
    // tiles have landed.
    eng::Vec2 at(Cell cell) {
        Box* t = board()->grid[cell.first][cell.second];
        return board()->cellPosition(t, cell.first, cell.second);
    }
    // An empty cell is not plain. Power tiles are kept out of chains so that a drag is scored as
    // an ordinary one.
    bool plain(int c, int r) {
        const Tile* t = round().grid.at(c, r);
        return t && t->powerKind == Tile::kPlain;
    }
    // Waits for falling tiles to land (a few frames at most).
    void settle() {
        // Returns at the first frame where no visible tile has a running action. The cap keeps a
        // tile that stays animated from holding up the test.
        for (int i = 0; i < 60; ++i) {
            bool moving = false;
            for (eng::Node* n : board()->getChildren()) {
                if (dynamic_cast<Box*>(n) && n->getNumberOfRunningActions() > 0 && n->isVisible()) moving = true;
            }
            if (!moving) return;
            frames(1);
        }
    }
    // A path of three or four plain tiles of one colour, each step to a neighbour in the
    // same row or column, read from the live grid.
    std::vector<Cell> findChain() {
        for (int c = 0; c < InGameMainLayer::kColumns; ++c) {
            for (int r = 0; r < InGameMainLayer::kVisibleRows; ++r) {
                if (!plain(c, r)) continue;
                std::vector<Cell> path{{c, r}};
                // The path starts with one cell and grows inside the search. The first start that
                // yields at least three cells wins; an empty result means no such chain exists.
                if (extend(path, round().grid.at(c, r)->colourId) && path.size() >= 3) return path;
            }
        }
        return {};
    }
    // Depth-first search that adds a matching neighbour, recurses, and takes it off again if that
    // branch fails. It stops at four cells, but a path of three with no fourth neighbour also
    // counts, through the last return. A path of two with nowhere to go returns false and the
    // caller tries its next direction.
    bool extend(std::vector<Cell>& path, int colour) {
        if (path.size() == 4) return true;
        const Cell last = path.back();
        const Cell steps[] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
        for (const Cell& s : steps) {
            const Cell next{last.first + s.first, last.second + s.second};
            // Bounds are checked before the grid is read, and the spawn row is outside them.
            if (next.first < 0 || next.first >= InGameMainLayer::kColumns || next.second < 0 ||
                next.second >= InGameMainLayer::kVisibleRows)
                continue;
            if (!plain(next.first, next.second) || round().grid.at(next.first, next.second)->colourId != colour)
                continue;
            // A cell already on the path is refused, or the search could step straight back to
            // where it came from.
            if (std::find(path.begin(), path.end(), next) != path.end()) continue;
            path.push_back(next);
            if (extend(path, colour)) return true;
            path.pop_back();
        }
        return path.size() >= 3;
    }
    // Writes to the argument only when it returns true.
    bool findTimerTile(Cell& out) {
        for (int c = 0; c < InGameMainLayer::kColumns; ++c) {
            for (int r = 0; r < InGameMainLayer::kVisibleRows; ++r) {
                const Tile* t = round().grid.at(c, r);
                if (t && t->powerKind == Tile::kTimer) {
                    out = {c, r};
                    return true;
                }
            }
        }
        return false;
    }
    // Needs at least one cell. With exactly one there is no move, just a press and a release.
    void drag(const std::vector<Cell>& cells) {
        runtime->touchDown(1, at(cells.front()));
        for (size_t i = 1; i < cells.size(); ++i) runtime->touchMove(1, at(cells[i]));
        runtime->touchUp(1, at(cells.back()));
    }
};

TEST_F(RoundEndToEndTest, AWholeRoundIsBankedAndSurvivesARelaunch) {
    bootToMenu();
    ASSERT_EQ(screens(), "MenuLayer");
    eng::MenuItem* play = findButton(root(), "Menu_btn_P_1.png");
    ASSERT_NE(play, nullptr);
    runtime->tap(worldCentre(play));
    ASSERT_EQ(screens(), "InGameMainLayer");

    // The tip, the drop-in and "ready", then play begins with "go".
    for (int i = 0; i < 6 * 60 && !boardHasChild("go.png"); ++i) frames(1);
    ASSERT_TRUE(boardHasChild("go.png"));
    frames(1);  // the cue's first step starts play
    ASSERT_TRUE(board()->isTouchEnabled());
    ASSERT_TRUE(session()->isGameRunning);

    int successes = 0;
    bool insaneSeen = false;
    bool timerRulesIdle = false;  // the streak passed four without being spent
    bool timerTileSeen = false;
    bool timerFired = false;
    while (manager()->isGameActive) {
        InGameMainLayer* b = board();
        ASSERT_NE(b, nullptr);
        settle();
        // Settling lets frames pass, and the sixtieth tick may fall among them, so the round has
        // to be checked again before touching.
        if (!manager()->isGameActive) break;
        if (b->round().timerStreak > 4) timerRulesIdle = true;

        Cell timer;
        if (!timerFired && findTimerTile(timer)) {
            // Tapping the timer tile gives the clock seven seconds back.
            timerTileSeen = true;
            const int before = b->round().elapsedSeconds;
            const int used = session()->progress.global_CountTimerUsed;
            runtime->tap(at(timer));
            // The range allows for one clock tick while the tap is handled: from 20 the clock may
            // read 13 or 14.
            EXPECT_GE(b->round().elapsedSeconds, before - 7);
            EXPECT_LE(b->round().elapsedSeconds, before - 6);
            EXPECT_EQ(session()->progress.global_CountTimerUsed, used + 1);
            EXPECT_FALSE(b->round().timerTileOnBoard);
            timerFired = true;
            ++successes;
        } else if (std::vector<Cell> chain = findChain(); !chain.empty()) {
            const int score = manager()->currentScore;
            const int coins = manager()->roundCoins;
            drag(chain);
            // At time-up the coin count is replaced by the reward, so one more coin per chain
            // holds only while the round is still running.
            if (manager()->isGameActive) {
                EXPECT_GT(manager()->currentScore, score);
                EXPECT_EQ(manager()->roundCoins, coins + 1);
                EXPECT_EQ(b->scoreLabel->getString(), std::to_string(manager()->currentScore));
            }
            ++successes;
        } else {
            frames(30);  // a blocked board is shuffled by the clock
            continue;
        }
        if (b->round().insaneBonusOn) {
            insaneSeen = true;
            EXPECT_TRUE(b->insaneIndicator && b->insaneIndicator->getNumberOfRunningActions() > 0);  // blinking
        }
        // Sets the pace of play. Sixty seconds at 0.4 s a move give room for up to about 150
        // moves, less the settling, while the coin check below needs 45.
        advance(0.4);
    }
    ASSERT_NE(board(), nullptr);
    EXPECT_EQ(round().elapsedSeconds, 60);
    EXPECT_TRUE(insaneSeen);
    EXPECT_GE(runtime->audio().effectPlays(kInsaneSound), 1u);
    // The reward reaches 125 only from 45 successes on, so with fewer the next check would mean
    // nothing.
    ASSERT_GE(successes, 45);  // the top of the coin table
    EXPECT_EQ(manager()->roundCoins, 125);
    const int score = manager()->currentScore;
    EXPECT_GT(score, 0);

    // Time-up picture, sweep and fireworks, then the result screen over the board.
    for (int i = 0; i < 12 * 60 && !result(); ++i) frames(1);
    ASSERT_NE(result(), nullptr);
    EXPECT_EQ(screens(), "InGameMainLayer GameOverLayer");
    EXPECT_EQ(result()->finalScoreLabel->getString(), std::to_string(score));
    // With no better score stored earlier, this round's score is also the high score.
    EXPECT_EQ(result()->highScoreLabel->getString(), std::to_string(score));
    EXPECT_EQ(session()->progress.global_TotalCoins, 125);
    // Copied now, because the session is read again only after the game has been stopped and
    // started.
    const int timersUsed = session()->progress.global_CountTimerUsed;

    // A fresh launch on the same data folder finds the round saved.
    stop();
    {
        // The block closes this store before the game opens the same folder again.
        eng::KeyValueStore store(dataDir);
        EXPECT_EQ(store.getInteger("HighScore"), score);
        EXPECT_EQ(store.getInteger("TotalCoins"), 125);
        // The counter stands at 2 after this single round, so it is not a plain count of rounds
        // played here.
        EXPECT_EQ(store.getInteger("GameRounds"), 2);
        EXPECT_EQ(store.getInteger("CountTimerUsed"), timersUsed);
    }
    bootToMenu();
    EXPECT_EQ(screens(), "MenuLayer");
    EXPECT_EQ(session()->progress.global_HighScore, score);
    EXPECT_EQ(session()->progress.global_TotalCoins, 125);
    EXPECT_EQ(session()->progress.global_GameRounds, 2);
    EXPECT_EQ(session()->progress.global_CountTimerUsed, timersUsed);

    // The timer checks sit in a branch that runs only if such a tile was dealt. These flags make a
    // round without one fail instead of passing unnoticed.
    EXPECT_TRUE(timerTileSeen);
    EXPECT_FALSE(timerRulesIdle);
    EXPECT_TRUE(timerFired);
    EXPECT_GE(timersUsed, 1);
}

}  // namespace
