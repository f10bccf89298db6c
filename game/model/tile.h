#pragma once
// A tile of the board as data: what it was made as, its power kind and colour, and the
// marks the touch in progress leaves on it.
#include "model/tile_kinds.h"

struct Tile {
    // Power kind codes; each power kind's row is in model/power_tile_kinds.cpp.
    enum : int {
        kPlain = 0,
        kSuper = 1,
        kBomber = 2,
        kStar = 3,
        kColourRemover = 5,
        kSplash = 6,
        kTimer = 7,
        kLaneClearer = 8,
        kLaneClearerFiring = 28,
    };

    // A new tile of a kind: its colour from the kind, no marks yet.
    static Tile made(const TileKind& kind, int powerKind = kPlain) { return {&kind, powerKind, kind.colourId}; }

    // What it was made as; null only in an empty cell of the grid.
    const TileKind* kind = nullptr;
    int powerKind = kPlain;
    int colourId = 0;
    int inChain = 0;
    bool visited = false;
};
