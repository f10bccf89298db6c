/*
 * Draws chains with simulated touches and checks what a drag leaves behind, both while the finger
 * is down and after it lifts. A touch goes through the board to the round, which keeps the inChain
 * and visited marks in its tiles along with the chain's length, colour and last cell. The board
 * shows the result as shrunken sprites and glow markers, and the tests compare both sides because
 * they can differ. Order matters in a drag: paint first, then touch, move and look, and lift last,
 * since the lift removes the markers and can clear tiles.
 */
#include <set>
#include <string>
#include <vector>

#include "board_fixture.h"

namespace {

using Cell = std::pair<int, int>;
using Cells = std::set<Cell>;

// Starts from a board where no tile has a neighbour of its own colour, so runs of one colour side
// by side come from the tiles a test places.
class ChainInputTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        startRound();
        paintWithoutGroups();
    }
    template <class Pred>
    Cells where(Pred pred) {
        // The spawn row is visited too, so a mark on a hidden tile would be noticed. The
        // predicates read a tile without a null test, so the grid has to be full, as it is while
        // the finger is still down.
        Cells s;
        for (int c = 0; c < 7; ++c) {
            for (int r = 0; r < 9; ++r) {
                if (pred(c, r)) s.insert({c, r});
            }
        }
        return s;
    }
    Cells inChain() {
        return where([this](int c, int r) { return roundTile(c, r)->inChain == 1; });
    }
    Cells visited() {
        return where([this](int c, int r) { return roundTile(c, r)->visited; });
    }
    // Read from the sprites, while the other two sets come from the round. They can part: a broken
    // chain loses its marks but its sprites stay small.
    Cells shrunk() {
        return where([this](int c, int r) { return tile(c, r)->getScale() != 1.0f; });
    }
    eng::Vec2 lastCell() { return round().lastCell; }
};

// The expected values describe the moment after the last point of the path, with the finger still
// down.
struct DragCase {
    const char* name;
    std::vector<Cell> red;  // painted red; everything else has no red neighbour
    std::vector<Cell> grey;
    // May be shorter than the path; points beyond its end get no nudge.
    std::vector<eng::Vec2> offsets;  // touch points as cell centres plus a nudge, see below
    std::vector<Cell> path;
    int chainLength;
    Cells inChain, visited, shrunk;
    bool tapArmed, chainBroken;
    Cell lastCell;
};

// In the first case the two reds count 2, the grey sets the count to 0, and the three reds after
// it bring it to 3. The five reds stay marked inChain even so, and the grey is visited and shrunk
// without being in the chain. chainLength is therefore not the size of the inChain set.
TEST_F(ChainInputTest, DrawingAChain) {
    // Going back onto the first tile is harsher than crossing another colour: the length drops to
    // 0, both sets of marks are emptied, and chainBroken keeps the red at (1, 0) from joining.
    // Crossing a grey leaves the first tile's marks, so coming back to it adds nothing.
    const DragCase cases[] = {
        {"red red grey red red red counts three after the grey",
         {{0, 0}, {0, 1}, {0, 3}, {0, 4}, {0, 5}},
         {{0, 2}},
         {},
         {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}},
         3,
         {{0, 0}, {0, 1}, {0, 3}, {0, 4}, {0, 5}},
         {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}},
         {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}},
         false,
         false,
         {0, 5}},
        {"a tile two cells up joins without the one between",
         {{0, 0}, {0, 2}},
         {{0, 1}},
         {},
         {{0, 0}, {0, 2}},
         2,
         {{0, 0}, {0, 2}},
         {{0, 0}, {0, 2}},
         {{0, 0}, {0, 2}},
         false,
         false,
         {0, 2}},
        {"up a column then along a row is one chain",
         {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}},
         {},
         {},
         {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}},
         5,
         {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}},
         {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}},
         {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}},
         false,
         false,
         {2, 2}},
        {"a diagonal step adds nothing and the end stays",
         {{0, 0}, {1, 1}, {0, 3}},
         {},
         {},
         {{0, 0}, {1, 1}, {0, 3}},
         2,
         {{0, 0}, {0, 3}},
         {{0, 0}, {0, 3}},
         {{0, 0}, {0, 3}},
         false,
         false,
         {0, 3}},
        {"back onto the first tile breaks the chain and nothing joins after",
         {{0, 0}, {0, 1}, {0, 2}, {1, 0}},
         {},
         {},
         {{0, 0}, {0, 1}, {0, 2}, {0, 0}, {1, 0}},
         0,
         {},
         {},
         {{0, 0}, {0, 1}, {0, 2}},
         false,
         true,
         {0, 0}},
        {"back onto the last tile does nothing",
         {{0, 0}, {0, 1}},
         {},
         {},
         {{0, 0}, {0, 1}, {0, 1}},
         2,
         {{0, 0}, {0, 1}},
         {{0, 0}, {0, 1}},
         {{0, 0}, {0, 1}},
         false,
         false,
         {0, 1}},
        {"another colour between keeps a one-tile chain a tap",
         {{0, 0}},
         {{1, 0}},
         {},
         {{0, 0}, {1, 0}, {0, 0}},
         0,
         {{0, 0}},
         {{0, 0}, {1, 0}},
         {{0, 0}, {1, 0}},
         true,
         false,
         {1, 0}},
        {"a start on the shared edge of two tiles takes both",
         {{0, 0}, {1, 0}},
         {},
         {{27.5f, 0}},
         {{0, 0}},
         2,
         {{0, 0}, {1, 0}},
         {{0, 0}, {1, 0}},
         {{0, 0}, {1, 0}},
         true,
         false,
         {1, 0}},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        // New tiles in the visible cells remove the marks, shrunken sprites and gaps of the case
        // before. What the round itself keeps is not reset here: chainBroken is true in one case
        // and expected false in the next, so the touch handling has to clear it.
        paintWithoutGroups();
        for (const Cell& cell : c.red) place(cell.first, cell.second, "red");
        for (const Cell& cell : c.grey) place(cell.first, cell.second, "grey");
        std::vector<eng::Vec2> points;
        for (size_t i = 0; i < c.path.size(); ++i) {
            const eng::Vec2 nudge = i < c.offsets.size() ? c.offsets[i] : eng::Vec2();
            // The nudge of 27.5 is half a tile. From the centre of (0, 0) it reaches x = 104.5,
            // which the boxes of both tiles contain. Column 1 is taken second, so (1, 0) ends up
            // as the last cell.
            points.push_back(centre(c.path[i].first, c.path[i].second) + nudge);
        }
        runtime->touchDown(1, points.front());
        for (size_t i = 1; i < points.size(); ++i) runtime->touchMove(1, points[i]);

        EXPECT_EQ(round().chainLength, c.chainLength);
        EXPECT_EQ(inChain(), c.inChain);
        EXPECT_EQ(visited(), c.visited);
        EXPECT_EQ(shrunk(), c.shrunk);
        for (const Cell& s : c.shrunk) EXPECT_FLOAT_EQ(tile(s.first, s.second)->getScale(), 0.6f);
        EXPECT_EQ(round().tapArmed, c.tapArmed);
        EXPECT_EQ(round().chainBroken, c.chainBroken);
        EXPECT_TRUE(round().touchActive);
        EXPECT_EQ(lastCell(), eng::Vec2(float(c.lastCell.first), float(c.lastCell.second)));
        // Red's id, set by the first tile. Passing over a grey one does not change it.
        EXPECT_EQ(round().chainColour, 1);
        // One glow marker behind every tile the drag took in.
        ASSERT_EQ(board()->glowSprites.size(), c.shrunk.size());
        for (eng::Sprite* g : board()->glowSprites) {
            EXPECT_EQ(g->getParent(), board());
            EXPECT_EQ(g->getZOrder(), -1);
            EXPECT_EQ(g->imageName(), "ingame_PU_glow.png");
        }
        runtime->touchUp(1, points.back());
        EXPECT_TRUE(board()->glowSprites.empty());
    }
}

// Leaving the area forgets the chain but not the touch: touchActive and lastCell stay, so the same
// finger can draw on without a new touch down.
TEST_F(ChainInputTest, LeavingThePlayAreaClearsTheChainAndTheFingerCanDrawAgain) {
    for (int r = 0; r < 4; ++r) place(0, r, "red");
    runtime->touchDown(1, centre(0, 0));
    runtime->touchMove(1, centre(0, 1));
    ASSERT_EQ(round().chainLength, 2);
    runtime->touchMove(1, {10, centre(0, 1).y});  // x <= 21
    EXPECT_EQ(round().chainLength, 0);
    EXPECT_TRUE(inChain().empty());
    EXPECT_TRUE(visited().empty());
    EXPECT_TRUE(shrunk().empty());
    EXPECT_TRUE(board()->glowSprites.empty());
    EXPECT_FALSE(round().chainBroken);
    EXPECT_FALSE(round().tapArmed);  // kept from before the cancel
    EXPECT_TRUE(round().touchActive);
    EXPECT_EQ(lastCell(), eng::Vec2(0, 1));

    // Back in, in line with the kept last cell: a new chain of the same colour.
    Box* first = tile(0, 0);
    // (0, 1) can join again because its visited mark was cleared. The length then goes 1, 2, 3,
    // while (0, 0) stays out of the new chain.
    runtime->touchMove(1, centre(0, 1));
    runtime->touchMove(1, centre(0, 2));
    runtime->touchMove(1, centre(0, 3));
    EXPECT_EQ(round().chainLength, 3);
    runtime->touchUp(1, centre(0, 3));
    // The three redrawn tiles went; the first fell into row 0's place untouched.
    EXPECT_EQ(tile(0, 0), first);
    EXPECT_EQ(manager()->currentScore, 180);
}

// Each point is out on one axis and well inside on the other, so one limit is tested at a time.
// The vertical ones follow from the tiles at 480x800: row 7 ends at 557.5, and 2.5 more is 560;
// row 0 begins at 117.5, and 51.5 less is 66.
TEST_F(ChainInputTest, EachEdgeOfThePlayAreaCancels) {
    const eng::Vec2 outside[] = {{240, 66}, {240, 560}, {21, 300}, {460, 300}};
    for (const eng::Vec2& p : outside) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        place(3, 3, "red");
        place(3, 4, "red");
        runtime->touchDown(1, centre(3, 3));
        runtime->touchMove(1, centre(3, 4));
        // Two markers have to be there first, or the empty list after the move would prove
        // nothing.
        ASSERT_EQ(board()->glowSprites.size(), 2u);
        runtime->touchMove(1, p);
        EXPECT_TRUE(board()->glowSprites.empty());
        EXPECT_TRUE(shrunk().empty());
        runtime->touchUp(1, p);
    }
}

// Built on BoardTest directly, because its test starts a round for each window size and has no use
// for one begun in SetUp.
class PlayAreaTest : public BoardTest {};

// Mend: the play area's vertical bounds move with the board, so the whole top row answers on
// every frame (at a fixed y of 560 its upper part was dead on 854-point windows).
TEST_F(PlayAreaTest, ThePlayAreaMovesWithTheBoard) {
    const struct {
        int w, h;
    } frames[] = {{320, 480}, {480, 800}, {480, 854}, {800, 1232}, {720, 1280}, {800, 1280}, {1080, 1920}};
    for (const auto& f : frames) {
        SCOPED_TRACE(std::to_string(f.w) + "x" + std::to_string(f.h));
        startRound(f.w, f.h);
        paintWithoutGroups();
        // 2.5 points over the top row and 51.5 under the bottom one, as at 480x800.
        const float top = tile(0, 7)->getBoundingBox().maxY() + 2.5f;
        const float bottom = tile(0, 0)->getBoundingBox().minY() - 51.5f;
        // A bent chain that ends in the top row, so it reaches three tiles only if the lift near
        // the upper edge still counts.
        for (const Cell& c : {Cell{2, 6}, Cell{3, 6}, Cell{3, 7}}) place(c.first, c.second, "red");
        // Lifted just inside the top edge of the top row.
        const eng::Vec2 topEdge{centre(3, 7).x, tile(3, 7)->getBoundingBox().maxY() - 1};
        dragPoints({centre(2, 6), centre(3, 6), topEdge});
        // 180 is the score for three tiles. newRound sets the score back to 0, so it does not add
        // up over the window sizes.
        EXPECT_EQ(manager()->currentScore, 180);

        // A point on its way through pixels may move by a fraction of a point.
        for (const eng::Vec2& edge : {eng::Vec2{240, top + 1}, eng::Vec2{240, bottom - 1}}) {
            place(3, 3, "red");
            place(3, 4, "red");
            runtime->touchDown(1, centre(3, 3));
            runtime->touchMove(1, centre(3, 4));
            ASSERT_EQ(board()->glowSprites.size(), 2u);
            runtime->touchMove(1, edge);
            EXPECT_TRUE(board()->glowSprites.empty()) << edge.y;
            runtime->touchUp(1, edge);
        }
    }
}

// The flag is cleared here because newRound has set it. The touch down is refused and touchActive
// stays false, so the move that follows has no drag to extend.
TEST_F(ChainInputTest, NoTouchIsTakenWhileTheRoundIsNotActive) {
    place(0, 0, "red");
    place(0, 1, "red");
    manager()->isGameActive = false;
    runtime->touchDown(1, centre(0, 0));
    runtime->touchMove(1, centre(0, 1));
    EXPECT_EQ(round().chainLength, 0);
    EXPECT_TRUE(visited().empty());
    EXPECT_TRUE(board()->glowSprites.empty());
    EXPECT_FALSE(round().touchActive);
}

// A cancelled touch is not handled as a lift: touchUp empties the glow list, while here the
// length, the marks and both markers stay.
TEST_F(ChainInputTest, ACancelledTouchLeavesTheChainAsItWas) {
    place(0, 0, "red");
    place(0, 1, "red");
    runtime->touchDown(1, centre(0, 0));
    runtime->touchMove(1, centre(0, 1));
    runtime->touchCancel(1, centre(0, 1));
    EXPECT_EQ(round().chainLength, 2);
    EXPECT_EQ(inChain(), (Cells{{0, 0}, {0, 1}}));
    EXPECT_EQ(board()->glowSprites.size(), 2u);
}

}  // namespace
