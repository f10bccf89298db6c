// Drawing a chain: a touch starts on a tile and takes in tiles in the row or column of
// the tile added last.
#include "model/round.h"

void Round::chainBeginsAt(int column, int row) {
    Tile& tile = *grid.at(column, row);
    tile.visited = true;
    chainColour = tile.colourId;
    chainLength += 1;
    tile.inChain = 1;
    tapArmed = true;
    touchActive = true;
    lastCell = eng::Vec2(static_cast<float>(column), static_cast<float>(row));
}

Round::ChainStep Round::chainMovesOnto(int column, int row) {
    Tile& tile = *grid.at(column, row);
    const int lastC = static_cast<int>(lastCell.x);
    const int lastR = static_cast<int>(lastCell.y);
    if (!tile.visited && !chainBroken && (column == lastC || row == lastR)) {
        tile.visited = true;
        lastCell = eng::Vec2(static_cast<float>(column), static_cast<float>(row));
        if (tile.colourId == chainColour) {
            chainLength += 1;
            tile.inChain = 1;
            if (chainLength > 1) tapArmed = false;
        } else {
            // The drag goes on; tiles of the chain colour count again from none.
            chainLength = 0;
            chargeChainLength = 0;
            touchActive = true;
        }
        return ChainStep::Marked;
    }
    if (chainLength > 1 && tile.inChain == 1 && !(column == lastC && row == lastR)) {
        // Back onto an earlier chain tile: the chain breaks, its look stays until the end.
        for (int c = 0; c < kColumns; ++c) {
            for (int r = 0; r < kRows; ++r) {
                if (Tile* t = grid.at(c, r)) {
                    t->inChain = 0;
                    t->visited = false;
                }
            }
        }
        chainLength = 0;
        lastCell = eng::Vec2(0, 0);
        touchActive = true;
        chainBroken = true;
        return ChainStep::Broken;
    }
    return ChainStep::Nothing;
}

void Round::clearChainMarks() {
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            if (Tile* t = grid.at(c, r)) {
                t->inChain = 0;
                t->visited = false;
            }
        }
    }
    report(RoundEvent::Kind::ChainMarksCleared);
    chainBroken = false;
}

void Round::cancelChain() {
    // tapArmed, touchActive and lastCell stay, so the finger can come back and draw again.
    clearChainMarks();
    chainLength = 0;
}

void Round::endTouchOnPause() {
    // Its lift comes while the round is paused and is not handled, so the chain must not wait
    // for the next touch end.
    cancelChain();
    chargeChainLength = 0;
    touchActive = false;
    tapArmed = false;
}
