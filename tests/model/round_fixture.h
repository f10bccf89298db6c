#pragma once
// A round on its own: the records it writes, a generator, and the means to lay out an exact
// board and read back what the round reported. No engine context is made; every test checks
// that none was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eng/context.h"
#include "model/game_manager_record.h"
#include "model/power_up_switches.h"
#include "model/progress.h"
#include "model/random48.h"
#include "model/round.h"
#include "model/tile_kinds.h"

class RoundTest : public ::testing::Test {
protected:
    using Cell = Round::Cell;
    using Kind = RoundEvent::Kind;

    void TearDown() override { EXPECT_EQ(eng::currentContext(), nullptr) << "the model made an engine context"; }

    // Every cell filled as the set-up fills it, from this second.
    void setUp(long second = 1700000000) { round.loadGridforPlay(second); }

    // A tile of the named kind on a cell.
    void put(int c, int r, const char* name, int powerKind = Tile::kPlain) {
        const TileKind* kind = findTileKind(name);
        ASSERT_NE(kind, nullptr) << name;
        round.grid.put(c, r, Tile::made(*kind, powerKind));
    }
    // Visible rows as text, row 7 first, one letter a column: r grey g b p; '.' keeps the tile.
    void paint(const std::vector<std::string>& rowsTopFirst) {
        static const char* const kNames[] = {"red", "grey", "brown", "purple"};
        for (size_t i = 0; i < rowsTopFirst.size(); ++i) {
            for (size_t c = 0; c < rowsTopFirst[i].size(); ++c) {
                const size_t at = std::string("rgbp").find(rowsTopFirst[i][c]);
                if (at != std::string::npos) put(int(c), 7 - int(i), kNames[at]);
            }
        }
    }
    // Every cell, the spawn row too, with no two neighbours of one colour: along a row colours
    // step by one, along a column by two.
    void paintWithoutGroups() {
        static const char* const kNames[] = {"red", "grey", "brown", "purple"};
        for (int c = 0; c < Round::kColumns; ++c) {
            for (int r = 0; r < Round::kRows; ++r) put(c, r, kNames[(c + 2 * r) % 4]);
        }
    }

    // The finger's path: down on the first cell, moves onto the others.
    void drag(const std::vector<Cell>& path) {
        round.chainBeginsAt(path.front().first, path.front().second);
        for (size_t i = 1; i < path.size(); ++i) round.chainMovesOnto(path[i].first, path[i].second);
    }
    // The lift, over the given cell (or none).
    void lift(Cell over = {-1, -1}) {
        round.noteTouchEnd();
        round.onTouchesEnded(Over(over));
    }

    size_t count(Kind kind) const {
        size_t n = 0;
        for (const RoundEvent& e : round.events()) n += e.kind == kind ? 1 : 0;
        return n;
    }
    std::vector<Cell> cellsOf(Kind kind) const {
        std::vector<Cell> cells;
        for (const RoundEvent& e : round.events()) {
            if (e.kind == kind) cells.push_back({e.column, e.row});
        }
        return cells;
    }
    int countPower(int powerKind) const {
        int n = 0;
        for (int c = 0; c < Round::kColumns; ++c) {
            for (int r = 0; r < Round::kRows; ++r) {
                const Tile* t = round.grid.at(c, r);
                n += t && t->powerKind == powerKind ? 1 : 0;
            }
        }
        return n;
    }
    bool full() const {
        for (int c = 0; c < Round::kColumns; ++c) {
            for (int r = 0; r < Round::kRows; ++r) {
                if (!round.grid.at(c, r)) return false;
            }
        }
        return true;
    }

    GameManagerRecord manager;
    Progress progress;
    PowerUpSwitches switches;
    Random48 random;
    Round round{manager, progress, switches, random};

    // The finger over one cell.
    class Over final : public Round::CellTest {
    public:
        explicit Over(Cell cell) : cell_(cell) {}
        bool covers(int c, int r) const override { return c == cell_.first && r == cell_.second; }

    private:
        Cell cell_;
    };
};
