/*
 * Checks what happens when a finger lifts off the board: the chain is judged, its tiles leave, the
 * columns refill, and score, streaks and coins are updated. Every test starts from a running round
 * on a board painted without groups, places the tiles it needs by colour and then sends touches
 * through the runtime. Tiles are followed by pointer, so a test can tell a tile that moved from a
 * new one in the same cell. The last test plays random drags and compares the score with a formula
 * of its own.
 */
#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "eng/label.h"
#include "eng/particle_system.h"

namespace {

using Cell = std::pair<int, int>;

class TouchEndTest : public BoardTest {
protected:
    // The round has to be running before the board is painted, since painting works on its tiles.
    // Without groups, the only chains are those a test places itself.
    void SetUp() override {
        BoardTest::SetUp();
        startRound();
        paintWithoutGroups();
    }
    // Every cell holds a tile of the layer, none twice, and the layer holds no other tile.
    void expectFullCompactBoard() {
        // A set drops duplicates, so a tile held by two cells would leave it with fewer than 7 * 9
        // = 63 entries.
        std::set<Box*> inGrid;
        for (int c = 0; c < 7; ++c) {
            for (int r = 0; r < 9; ++r) {
                Box* t = tile(c, r);
                ASSERT_NE(t, nullptr) << c << "," << r;
                EXPECT_EQ(t->getParent(), board());
                // Row 8 is the spawn row above the visible board, so its tiles exist but stay
                // hidden.
                EXPECT_EQ(t->isVisible(), r != 8) << c << "," << r;
                inGrid.insert(t);
            }
        }
        EXPECT_EQ(inGrid.size(), 63u);
        const std::vector<Box*> children = boxChildren();
        EXPECT_EQ(std::set<Box*>(children.begin(), children.end()), inGrid);
        // Needed besides the set comparison, which would hide a tile listed twice among the
        // children.
        EXPECT_EQ(children.size(), 63u);
    }
    size_t particles(const std::string& file) { return childrenShowing<eng::ParticleSystem>(file); }
};

TEST_F(TouchEndTest, ChainsOfThreeOrMoreGoAndAreScored) {
    struct Case {
        const char* name;
        std::vector<Cell> red, grey, path;
        std::vector<Cell> removed;
        int score;
    };
    // Three tiles pay 3 * 60 = 180. In the last case the drag crosses a grey tile: all five reds
    // go and the grey one stays, but the score is again 180, not the 500 that an unbroken chain of
    // five is worth.
    const Case cases[] = {
        {"three", {{2, 0}, {2, 1}, {2, 2}}, {}, {{2, 0}, {2, 1}, {2, 2}}, {{2, 0}, {2, 1}, {2, 2}}, 180},
        {"two", {{2, 0}, {2, 1}}, {}, {{2, 0}, {2, 1}}, {}, 0},
        {"one", {{2, 0}}, {}, {{2, 0}}, {}, 0},
        {"red red grey red red red",
         {{0, 0}, {0, 1}, {0, 3}, {0, 4}, {0, 5}},
         {{0, 2}},
         {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}},
         {{0, 0}, {0, 1}, {0, 3}, {0, 4}, {0, 5}},
         180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one round, so board and score are reset before each.
        paintWithoutGroups();
        manager()->currentScore = 0;
        for (const Cell& cell : c.red) place(cell.first, cell.second, "red");
        for (const Cell& cell : c.grey) place(cell.first, cell.second, "grey");
        // Taken before the drag, because afterwards the same cells hold other tiles. The old
        // pointers are only compared, never followed, since a removed tile may no longer exist.
        std::map<Cell, Box*> before;
        for (const Cell& cell : c.path) before[cell] = tile(cell.first, cell.second);
        drag(c.path);
        const std::vector<Box*> children = boxChildren();
        for (const auto& [cell, t] : before) {
            const bool gone = std::find(c.removed.begin(), c.removed.end(), cell) != c.removed.end();
            EXPECT_EQ(std::find(children.begin(), children.end(), t) == children.end(), gone)
                << cell.first << "," << cell.second;
        }
        EXPECT_EQ(manager()->currentScore, c.score);
        EXPECT_EQ(board()->scoreLabel->getString(), std::to_string(c.score));
        expectFullCompactBoard();
        for (int col = 0; col < 7; ++col) {
            for (int row = 0; row < 9; ++row) {
                // Nothing of the finished chain may linger, whether it was removed or too short:
                // marks, scale, lengths and glow would otherwise carry over into the next touch.
                EXPECT_EQ(roundTile(col, row)->inChain, 0);
                EXPECT_FALSE(roundTile(col, row)->visited);
                EXPECT_EQ(tile(col, row)->getScale(), 1.0f);
            }
        }
        EXPECT_EQ(round().chainLength, 0);
        EXPECT_EQ(round().scoredChainLength, 0);
        EXPECT_FALSE(round().touchActive);
        EXPECT_FALSE(round().tapArmed);
        EXPECT_TRUE(board()->glowSprites.empty());
    }
}

TEST_F(TouchEndTest, AColumnThatLostThreeTilesRefillsFromTheTop) {
    for (int r = 0; r < 3; ++r) place(0, r, "red");
    // Listed from the bottom up, so survivors[0] is the tile from row 3 and should land in row 0,
    // while the one from row 8 should land in row 5.
    std::vector<Box*> survivors;
    for (int r = 3; r < 9; ++r) survivors.push_back(tile(0, r));
    std::vector<Box*> others;
    for (int c = 1; c < 7; ++c) {
        for (int r = 0; r < 9; ++r) others.push_back(tile(c, r));
    }
    const std::vector<Box*> childrenBefore = boxChildren();
    drag({{0, 0}, {0, 1}, {0, 2}});

    // The new tiles are the last three children, in the order they were made.
    const std::vector<Box*> children = boxChildren();
    std::vector<Box*> fresh;
    for (Box* t : children) {
        if (std::find(childrenBefore.begin(), childrenBefore.end(), t) == childrenBefore.end()) fresh.push_back(t);
    }
    ASSERT_EQ(fresh.size(), 3u);
    EXPECT_EQ(tile(0, 6), fresh[0]);
    EXPECT_EQ(tile(0, 7), fresh[1]);
    EXPECT_EQ(tile(0, 8), fresh[2]);
    // The grid is already rearranged when the touch end returns; only the positions on screen
    // catch up over the next frames.
    for (int r = 0; r < 6; ++r) EXPECT_EQ(tile(0, r), survivors[size_t(r)]) << r;
    size_t i = 0;
    for (int c = 1; c < 7; ++c) {
        for (int r = 0; r < 9; ++r) EXPECT_EQ(tile(c, r), others[i++]);
    }
    // Refill tiles are plain ones: no power, and one of the four colours.
    for (int r = 6; r < 9; ++r) {
        EXPECT_EQ(roundTile(0, r)->powerKind, 0);
        EXPECT_GE(roundTile(0, r)->colourId, 1);
        EXPECT_LE(roundTile(0, r)->colourId, 4);
    }
    // The spawn tile waits one point below the cell above the spawn row; the rest fall
    // into their cells within a few frames.
    EXPECT_EQ(fresh[2]->getPosition(), eng::Vec2(77, 145 + 9 * 55 - 1));
    frames(4);
    // Row 8 is left out because its tile keeps hanging at 145 + 495 - 1 = 639, one point below
    // where a row 9 would be, while rows 0 to 7 rest at 145 up to 530.
    for (int r = 0; r < 8; ++r) EXPECT_EQ(tile(0, r)->getPosition(), eng::Vec2(77, 145.0f + 55 * r)) << r;
    EXPECT_EQ(fresh[2]->getPosition(), eng::Vec2(77, 145 + 9 * 55 - 1));
    expectFullCompactBoard();
}

TEST_F(TouchEndTest, EveryRemovedTileBurstsByItsColour) {
    struct Case {
        const char* colour;
        const char* sound;
        std::vector<const char*> particles;
    };
    // Purple differs from the others: it has its own sound and starts two particle effects per
    // tile.
    const Case cases[] = {
        {"red", "Sounds/Diwali Game Cracker 1.mp3", {"Green_blast.plist"}},
        {"grey", "Sounds/Diwali Game Cracker 1.mp3", {"Red_blast.plist"}},
        {"brown", "Sounds/Diwali Game Cracker 1.mp3", {"Blue_blast.plist"}},
        {"purple", "Sounds/Diwali Big Bomb .mp3", {"White_blast.plist", "lotus_blast.plist"}},
    };
    for (bool soundOn : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.colour) + (soundOn ? " sound on" : " sound off"));
            session()->isSoundOn = soundOn;
            paintWithoutGroups();
            for (int r = 0; r < 5; ++r) place(4, r, c.colour);
            // Particles and sound counts from earlier cases may still be there, so each case
            // measures growth, not totals.
            std::map<std::string, size_t> particlesBefore;
            for (const char* p : c.particles) particlesBefore[p] = particles(p);
            const size_t soundsBefore = runtime->audio().effectPlays(c.sound);
            drag({{4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}});
            // Five tiles give five plays, one for each tile and not one for each chain. With sound
            // off there are none, yet the particles must still appear.
            EXPECT_EQ(runtime->audio().effectPlays(c.sound) - soundsBefore, soundOn ? 5u : 0u);
            for (const char* p : c.particles) EXPECT_EQ(particles(p) - particlesBefore[p], 5u) << p;
        }
    }
}

TEST_F(TouchEndTest, ATouchEndingWhileTheRoundIsNotActiveOnlyTakesTheGlowAway) {
    for (int r = 0; r < 3; ++r) place(0, r, "red");
    round().elapsedSeconds = 12;
    runtime->touchDown(1, centre(0, 0));
    runtime->touchMove(1, centre(0, 1));
    runtime->touchMove(1, centre(0, 2));
    // Switched off between the last move and the release, so a complete chain of three is waiting
    // when the touch ends.
    manager()->isGameActive = false;
    Box* bottom = tile(0, 0);
    runtime->touchUp(1, centre(0, 2));
    EXPECT_TRUE(board()->glowSprites.empty());
    // The time of the touch end is still recorded, even though the chain is not resolved: its
    // tiles keep their marks and their reduced scale, and nothing is scored.
    EXPECT_EQ(round().lastTouchEndSecond, 12);
    EXPECT_EQ(round().scoredChainLength, 3);
    EXPECT_EQ(tile(0, 0), bottom);
    EXPECT_EQ(roundTile(0, 0)->inChain, 1);
    EXPECT_FLOAT_EQ(bottom->getScale(), 0.6f);
    EXPECT_EQ(manager()->currentScore, 0);
    EXPECT_EQ(boxChildren().size(), 63u);
}

TEST_F(TouchEndTest, SuccessCountsStreaksAndCoinsAndAFailureClearsThem) {
    struct Case {
        const char* name;
        int chain;
        // Points at the counter in the round that a power tile would raise; null when the case
        // sets off none. The addresses stay good because all cases run in the same round.
        int* fired;
        bool successful;
    };
    InGameMainLayer* b = board();
    const Case cases[] = {
        {"a chain of three", 3, nullptr, true},
        {"a chain of two", 2, nullptr, false},
        {"a tap that set off a bomber", 1, &b->round().bombFired, true},
        {"a tap that set off a lane clearer", 1, &b->round().laneFired, true},
        {"a tap that set off a splash", 1, &b->round().splashFired, true},
        {"a tap that set off a colour remover", 1, &b->round().removerFired, true},
        {"a tap that set off a timer", 1, &b->round().timerFired, true},
        {"a plain tap", 1, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paintWithoutGroups();
        for (int r = 0; r < c.chain; ++r) place(5, r, "red");
        // Starting above zero lets one check tell the outcomes apart: success takes 2 to 3,
        // failure drops it to 0, and a touch that was ignored would leave 2.
        b->round().successStreak = 2;
        // Low enough that no power tile is earned by this touch.
        b->round().timerStreak = b->round().starStreak = b->round().splashStreak = b->round().removerStreak = 1;
        b->round().secondsSinceMove = 4;
        manager()->roundCoins = 10;
        std::vector<Cell> path;
        for (int r = 0; r < c.chain; ++r) path.push_back({5, r});
        runtime->touchDown(1, centre(5, 0));
        for (size_t i = 1; i < path.size(); ++i) runtime->touchMove(1, centre(path[i].first, path[i].second));
        // Set while the finger is down, so the touch end finds it. That makes a single tap count
        // as a success although its chain is shorter than three.
        if (c.fired) *c.fired = 2;  // what a power tile under the finger would leave
        runtime->touchUp(1, centre(path.back().first, path.back().second));
        const int streak = c.successful ? 2 : 0;
        EXPECT_EQ(b->round().successStreak, c.successful ? 3 : 0);
        for (int s : {b->round().timerStreak, b->round().starStreak, b->round().splashStreak, b->round().removerStreak})
            EXPECT_EQ(s, streak);
        EXPECT_EQ(manager()->roundCoins, c.successful ? 11 : 10);
        EXPECT_EQ(b->round().secondsSinceMove, 0);
        // The touch end must clear these, or the next plain tap would pass for a success.
        for (int f : {b->round().bombFired, b->round().laneFired, b->round().splashFired, b->round().removerFired,
                      b->round().timerFired})
            EXPECT_EQ(f, 0);
    }
}

// Random drags over random boards: after every touch end the board is whole and the
// score grew by the chain's value (and the super bonus when the chain took super tiles).
TEST_F(TouchEndTest, RandomDragsKeepTheBoardWholeAndScoreTheirChains) {
    // A fixed seed with plain remainders instead of a library distribution gives the same numbers
    // on every platform, so a reported touch number is useful for finding a failure again.
    std::mt19937 rng(20240611);
    int insaneTouches = 0;
    for (int touch = 0; touch < 300; ++touch) {
        SCOPED_TRACE(touch);
        if (touch % 5 == 0) {
            // Small palettes now and then, so that long chains and streaks come up.
            const int colours = 1 + int(rng() % 4);
            static const char* names[] = {"red", "grey", "brown", "purple"};
            for (int c = 0; c < 7; ++c) {
                for (int r = 0; r < 9; ++r) place(c, r, names[rng() % unsigned(colours)]);
            }
        }
        // Drags as a player makes them: mostly on to a fresh cell in line with the last,
        // usually of the first tile's colour; now and then a diagonal step or a step back.
        Cell at{int(rng() % 7), int(rng() % 8)};
        const int colour = roundTile(at.first, at.second)->colourId;
        std::vector<Cell> path{at};
        const int steps = int(rng() % 12);
        for (int s = 0; s < steps; ++s) {
            std::vector<Cell> inLine, sameColour;
            for (int c = 0; c < 7; ++c) {
                // Stops at row 7, because a finger cannot pick tiles in the hidden spawn row.
                for (int r = 0; r < 8; ++r) {
                    const Cell cell{c, r};
                    if ((c != at.first && r != at.second) || cell == at) continue;
                    if (std::find(path.begin(), path.end(), cell) != path.end()) continue;
                    inLine.push_back(cell);
                    if (roundTile(c, r)->colourId == colour) sameColour.push_back(cell);
                }
            }
            // Out of 20: one jumps anywhere, one goes back to a cell already on the path, fourteen
            // prefer the first tile's colour in line, and the last four take any fresh cell in
            // line. The last choice also serves when no tile of that colour is left in line.
            const unsigned kind = rng() % 20;
            Cell next;
            if (kind == 0 || inLine.empty()) {
                next = {int(rng() % 7), int(rng() % 8)};
            } else if (kind == 1) {
                next = path[rng() % path.size()];
            } else if (kind < 16 && !sameColour.empty()) {
                next = sameColour[rng() % sameColour.size()];
            } else {
                next = inLine[rng() % inLine.size()];
            }
            path.push_back(next);
            at = next;
        }
        const int scoreBefore = manager()->currentScore;
        runtime->touchDown(1, centre(path[0].first, path[0].second));
        for (size_t i = 1; i < path.size(); ++i) runtime->touchMove(1, centre(path[i].first, path[i].second));
        // Chain length, bonus state and super tiles must be read before the finger lifts, since
        // the touch end resets the chain and removes its tiles.
        const int n = round().chainLength;
        const int factor = round().insaneBonusOn ? 2 : 1;
        insaneTouches += factor == 2 ? 1 : 0;
        int supers = 0;
        for (int c = 0; c < 7; ++c)
            for (int r = 0; r < 9; ++r)
                supers += (roundTile(c, r)->inChain == 1 && roundTile(c, r)->powerKind == Tile::kSuper);
        // A tap on a power tile pays that tile's effect instead; those touches are not scored here.
        const Cell last = path.back();
        const bool firesPowerTile = round().tapArmed && roundTile(last.first, last.second)->powerKind != Tile::kPlain &&
                                    roundTile(last.first, last.second)->powerKind != Tile::kSuper;
        runtime->touchUp(1, centre(last.first, last.second));
        // Each tile pays 60, and from five tiles on a bonus is added: 5 tiles give 300 + 200 =
        // 500, 13 give 780 + 1000 = 1780. From there the bonus stays at 1000, so 14 give 1840. The
        // insane bonus doubles the whole sum.
        int value = n <= 2 ? 0 : factor * (60 * n + (n <= 4 ? 0 : n <= 13 ? 100 * (n - 3) : 1000));
        // Paid once per chain, however many super tiles it holds, and ten times as much during the
        // insane bonus.
        if (n > 2 && supers > 0) value += factor == 2 ? 1500 : 150;
        if (!firesPowerTile) {
            EXPECT_EQ(manager()->currentScore - scoreBefore, value) << "chain of " << n;
        }
        expectFullCompactBoard();
        // Each touch builds on the board left by the one before, so going on after a failure would
        // only repeat it.
        if (HasFailure()) return;
        // Time passes between touches, so the insane bonus starts and ends now and then;
        // the round itself is kept from running out.
        frames(int(rng() % 30));
        if (round().elapsedSeconds > 50) round().elapsedSeconds = 0;
    }
    // Without this the test could pass without ever having tried the doubled formula.
    EXPECT_GT(insaneTouches, 0) << "the doubled scores never came up";
}

}  // namespace
