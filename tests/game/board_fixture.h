#pragma once
// A board in play on the headless host, and the means to build exact boards on it:
// paint cells with given colours, place given tiles, drag through cells.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "board/box.h"
#include "board/in_game_main_layer.h"
#include "eng/sprite.h"
#include "game_fixture.h"
#include "model/round.h"
#include "model/tile_kinds.h"

class BoardTest : public GameTest {
protected:
    using Cell = std::pair<int, int>;

    // The cells whose sprite holds a point, as a lifted finger's.
    class UnderPoint final : public Round::CellTest {
    public:
        UnderPoint(const InGameMainLayer* board, eng::Vec2 at) : board_(board), at_(at) {}
        bool covers(int column, int row) const override {
            const Box* t = board_->grid[column][row];
            return t && t->getBoundingBox().containsPoint(at_);
        }

    private:
        const InGameMainLayer* board_;
        eng::Vec2 at_;
    };

    // Boots to the menu, opens a board and runs it until play begins ("go").
    void startRound(int w = 480, int h = 800, long long clock = 1700000000) {
        bootToMenuAt(w, h, clock);
        newRound();
    }
    void bootToMenuAt(int w, int h, long long clock) {
        boot(w, h, clock);
        advance(7.0);
    }
    // What menu Play does before it opens the board, then the board up to "go".
    void newRound() {
        manager()->isGameActive = true;
        manager()->currentScore = 0;
        root()->addGameLayer(nullptr);
        runUntilPlay();
    }
    void runUntilPlay() {
        for (int i = 0; i < 10 * 60 && !(board() && board()->isTouchEnabled()); ++i) frames(1);
        ASSERT_TRUE(board() && board()->isTouchEnabled()) << "play never began";
    }
    // Runs until the clock has ticked n more times (at most a few seconds past).
    void ticks(int n) {
        const int target = round().elapsedSeconds + n;
        for (int i = 0; i < (n + 2) * 60 && round().elapsedSeconds != target; ++i) frames(1);
        ASSERT_EQ(round().elapsedSeconds, target);
    }

    InGameMainLayer* board() { return InGameMainLayer::sharedScene(); }
    Round& round() { return board()->round(); }
    // A cell's tile: its sprite on the board, and the tile itself in the round.
    Box* tile(int c, int r) { return board()->grid[c][r]; }
    Tile* roundTile(int c, int r) { return round().grid.at(c, r); }
    eng::Vec2 centre(int c, int r) { return board()->cellPosition(tile(c, r), c, r); }

    // Replaces the tile of a cell by a new tile of the named kind, placed on its cell.
    Box* place(int c, int r, const char* name, int powerKind = Tile::kPlain) {
        InGameMainLayer* b = board();
        b->removeTileAt(c, r);
        b->round().grid.put(c, r, Tile::made(*findTileKind(name), powerKind));
        Box* t = Box::box(name, true, true);
        b->grid[c][r] = t;
        t->setPosition(b->cellPosition(t, c, r));
        t->setVisible(r != InGameMainLayer::kSpawnRow);
        b->addChild(t, 0);
        return t;
    }

    // A rule of the round run by hand, and what it reported shown on the board.
    template <class Rule>
    void run(Rule rule) {
        rule(round());
        board()->showRoundEvents();
    }
    // The tap step of a touch end lifted at a point.
    void tapDispatch(eng::Vec2 at) {
        run([this, at](Round& r) { r.tapDispatch(UnderPoint(board(), at)); });
    }
    static const char* colourName(char letter) {
        switch (letter) {
            case 'r': return "red";
            case 'g': return "grey";
            case 'b': return "brown";
            case 'p': return "purple";
            default: return nullptr;
        }
    }
    // Visible rows as text, row 7 first, one letter a column: r grey g b p; '.' keeps the tile.
    void paint(const std::vector<std::string>& rowsTopFirst) {
        const int top = InGameMainLayer::kVisibleRows - 1;
        for (size_t i = 0; i < rowsTopFirst.size(); ++i) {
            const std::string& row = rowsTopFirst[i];
            for (size_t c = 0; c < row.size(); ++c) {
                if (const char* name = colourName(row[c])) place(int(c), top - int(i), name);
            }
        }
    }
    // A visible board with no group of three anywhere: along a row colours step by one,
    // along a column by two, so no tile has a neighbour of its own colour.
    void paintWithoutGroups() {
        static const char* kNames[] = {"red", "grey", "brown", "purple"};
        for (int c = 0; c < InGameMainLayer::kColumns; ++c) {
            for (int r = 0; r < InGameMainLayer::kVisibleRows; ++r) place(c, r, kNames[(c + 2 * r) % 4]);
        }
    }

    // Touch down on the first cell's centre, move through the others, lift on the last.
    void drag(const std::vector<Cell>& cells) {
        ASSERT_FALSE(cells.empty());
        std::vector<eng::Vec2> points;
        for (const Cell& c : cells) points.push_back(centre(c.first, c.second));
        dragPoints(points);
    }
    void dragPoints(const std::vector<eng::Vec2>& points) {
        runtime->touchDown(1, points.front());
        for (size_t i = 1; i < points.size(); ++i) runtime->touchMove(1, points[i]);
        runtime->touchUp(1, points.back());
    }

    // Direct children of the board of a class with this picture.
    template <class T>
    size_t childrenShowing(const std::string& image) {
        size_t n = 0;
        for (eng::Node* c : board()->getChildren()) {
            if (dynamic_cast<T*>(c) && c->imageName() == image) ++n;
        }
        return n;
    }
    std::vector<Box*> boxChildren() {
        std::vector<Box*> v;
        for (eng::Node* c : board()->getChildren()) {
            if (auto* b = dynamic_cast<Box*>(c)) v.push_back(b);
        }
        return v;
    }
};
