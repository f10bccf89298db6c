#pragma once
// The board as data: 7 columns by 9 rows of tiles, [column][row], column 0 at the left and
// row 0 at the bottom. Rows 0 to 7 are the visible board; row 8 is the hidden spawn row
// every refill puts new tiles in.
#include <utility>

#include "model/tile.h"

class Grid {
public:
    static constexpr int kColumns = 7;
    static constexpr int kRows = 9;
    static constexpr int kVisibleRows = 8;
    static constexpr int kSpawnRow = 8;

    // The tile of a cell; null for an empty one.
    Tile* at(int column, int row) { return occupied(column, row) ? &cells_[column][row] : nullptr; }
    const Tile* at(int column, int row) const { return occupied(column, row) ? &cells_[column][row] : nullptr; }
    // The falls and the searches walk every cell many times a touch: an empty cell is one
    // without a kind, tested at once.
    bool occupied(int column, int row) const { return cells_[column][row].kind != nullptr; }
    void put(int column, int row, const Tile& tile) { cells_[column][row] = tile; }
    void clear(int column, int row) { cells_[column][row] = Tile(); }
    // The tile of `from` goes to `to` in the same column, whatever `to` held; `from` is empty.
    void move(int column, int from, int to) {
        cells_[column][to] = cells_[column][from];
        cells_[column][from].kind = nullptr;
    }
    void swap(int column, int rowA, int rowB) { std::swap(cells_[column][rowA], cells_[column][rowB]); }

private:
    Tile cells_[kColumns][kRows];
};
