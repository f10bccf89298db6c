// The bomber's blast and the lane clearer's sweeps; the tiles they reach go off in turn.
#include "board/box.h"
#include "board/in_game_main_layer.h"
#include "eng/particle_system.h"
#include "screens/k4_animation.h"

// Clears the three by three block around the cell, cut off at the edges: from column 0, row 0 it
// covers four cells. The grid is read afresh at each cell because a tile set off on the way may
// have emptied others.
void InGameMainLayer::BombBlast(int column, int row) {
    for (int i = column - 1; i <= column + 1; ++i) {
        for (int j = row - 1; j <= row + 1; ++j) {
            if (i < 0 || i > 6 || j < 0 || j > 7) continue;  // the spawn row is never blasted
            Box* tile = grid[i][j];
            if (!tile) continue;
            if (setOffReachedTile(i, j)) continue;
            k4Animation* blast = k4Animation::initK4Animation();
            blast->createAnimation("greenBombBlast", 11, 0.03f, 1);
            // The position is taken before removeTileAt, after which the tile must not be used.
            const eng::Vec2 p = tile->getPosition();
            blast->setAnimPosition(static_cast<int>(p.x), static_cast<int>(p.y));
            addChild(blast);
            removeTileAt(i, j);
            bombClearedCount += 1;
        }
    }
}

namespace {

void laneClear(InGameMainLayer* b, int i, int j) {
    Box* tile = b->grid[i][j];
    eng::ParticleSystem* burst = eng::ParticleSystem::create("lotus_blast.plist");
    burst->setPosition(tile->getPosition());
    b->addChild(burst);
    b->removeTileAt(i, j);
    b->laneClearedCount += 1;
}

}  // namespace

void InGameMainLayer::LaneCleanerRow(int column, int row) {
    for (int i = 0; i < kColumns; ++i) {
        Box* tile = grid[i][row];
        // The clearer that is sweeping carries the firing code during its row, and passing over it
        // keeps it from setting itself off again.
        if (!tile || tile->powerKind == Box::kLaneClearerFiring) continue;
        if (setOffReachedTile(i, row)) continue;
        // Unlike the bomb, a sweep leaves standing a tile of another kind that was not set off.
        if (tile->powerKind == Box::kPlain || tile->powerKind == Box::kSuper) laneClear(this, i, row);
    }
}

void InGameMainLayer::LaneCleanerCol(int column, int row) {
    for (int j = 0; j < kVisibleRows; ++j) {
        Box* tile = grid[column][j];
        if (!tile) continue;
        if (setOffReachedTile(column, j)) continue;
        if (tile->powerKind == Box::kPlain || tile->powerKind == Box::kSuper) laneClear(this, column, j);
    }
}
