// The timed power tiles' effects: star, colour remover, splash and timer.
#include <algorithm>

#include "board/box.h"
#include "board/in_game_main_layer.h"
#include "eng/progress_timer.h"
#include "model/random48.h"
#include "screens/k4_animation.h"

namespace {

bool inGrid(int c, int r) { return c >= 0 && c < InGameMainLayer::kColumns && r >= 0 && r < InGameMainLayer::kRows; }

// The board colour each colour remover clears, by the remover's colour id:
// Red → red, Blue → grey, Yellow → brown, Purple → purple.
int removerTarget(int colourId) {
    switch (colourId) {
        case 13: return 1;
        case 14: return 2;
        case 15: return 3;
        case 16: return 4;
        default: return 0;
    }
}

// The plain tile each splash kind paints the gaps with, by the splash's colour id:
// Red → red, Silver → grey, Brown → brown, Blue → purple.
const char* splashPaintName(int kind) {
    switch (kind) {
        case 8: return "red";
        case 11: return "grey";
        case 10: return "brown";
        case 9: return "purple";
        default: return nullptr;
    }
}

// Clears the plain tiles of a block; nothing is counted and nothing is shown.
void clearPlainBlock(InGameMainLayer* b, int c0, int c1, int r0, int r1) {
    for (int c = c0; c <= c1; ++c) {
        for (int r = r0; r <= r1; ++r) {
            if (!inGrid(c, r)) continue;
            Box* tile = b->grid[c][r];
            if (tile && tile->powerKind == Box::kPlain) b->removeTileAt(c, r);
        }
    }
}

}  // namespace

void InGameMainLayer::StarPower(int column, int row) {
    auto clear = [this](int i, int j) {
        Box* tile = grid[i][j];
        if (!tile || tile->powerKind != Box::kPlain) return;
        if (tile->isVisible()) {
            k4Animation* fx = k4Animation::initK4Animation();
            fx->createAnimation("Effect/effect0100", 12, 0.03f, 1);
            const eng::Vec2 p = tile->getPosition();
            fx->setAnimPosition(static_cast<int>(p.x), static_cast<int>(p.y));
            addChild(fx);
        }
        removeTileAt(i, j);
        starClearedCount += 1;
    };
    // The rising diagonal from its lowest cell up to the right.
    const int down = std::min(column, row);
    for (int i = column - down, j = row - down; i <= 6 && j <= 7; ++i, ++j) clear(i, j);
    // The falling diagonal from its rightmost cell up to the left.
    const int sum = column + row;
    for (int i = std::min(6, sum), j = sum - std::min(6, sum); i >= 0 && j <= 7; --i, ++j) clear(i, j);
    DroppingTiles();
}

void InGameMainLayer::SameTileRemove(Box* tile) {
    const int target = removerTarget(tile->colourId);
    tile->colourId = target;
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            Box* b = grid[c][r];
            if (b && b->colourId == target && b->powerKind == Box::kPlain) {
                removeTileAt(c, r);
                removerClearedCount += 1;
            }
        }
    }
    DroppingTiles();
}

void InGameMainLayer::SpalshPower(int column, int row, int kind) {
    splashDepth += 1;
    const bool left = column <= 3;
    const bool low = row <= 3;
    const int c0 = left ? column : column - 3;
    const int c1 = left ? column + 3 : column;
    const int nextColumn = left ? column + 1 : column - 1;
    const int nextRow = low ? row + 2 : row - 2;
    clearPlainBlock(this, c0, c1, row, row + 1);
    if (splashDepth == 1) {
        if (generator().next() % 2 == 0) {
            SpalshPower(nextColumn, nextRow, kind);
        } else if (row == 3 || row == 4) {
            SpalshPower(nextColumn, nextRow, kind);
        } else {
            SpalshPowerAgain(nextColumn, nextRow, kind);
        }
    }
    SplashPaint(kind);
    splashDepth = 0;
}

void InGameMainLayer::SpalshPowerAgain(int column, int row, int kind) {
    if (splashDepth <= 1) {
        splashDepth += 1;
        clearPlainBlock(this, column, column + 1, row, row + 3);
    }
    splashDepth = 0;
}

void InGameMainLayer::SplashPaint(int kind) {
    const char* name = splashPaintName(kind);
    if (!name) return;
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            if (grid[c][r]) continue;
            Box* tile = Box::box(name, true, true);
            grid[c][r] = tile;
            tile->setPosition(cellPosition(tile, c, r));
            addChild(tile);
        }
    }
}

void InGameMainLayer::TimerPower(int column, int row) {
    removeTileAt(column, row);
    elapsedSeconds -= 7;
    if (!timerBar) return;
    // Seven ticks' worth of bar, 7 × 5/3 points, worked out in double precision.
    const double raised = double(timerBar->getPercentage()) + 7 * (5.0 / 3.0);
    timerBar->setPercentage(static_cast<float>(raised));
}
