#pragma once
// The kinds of tile the board makes, each by a name: its colour id, its picture (a file,
// or an atlas frame for Look::Atlas) and its decoration. The power tiles' kinds stand in
// their power's row (model/power_tile_kinds.cpp).

struct TileKind {
    enum class Look { Plain, Super, Lane, Bomber, Atlas, Timer };
    const char* name = nullptr;
    int colourId = 0;
    const char* image = nullptr;
    Look look = Look::Plain;
    float pulse = 0;  // super glow half-period
};

// The kind of this name, among the plain tiles and every power's; null for any other name.
const TileKind* findTileKind(const char* name);
// The plain board colours by a draw modulo 4: "red", "grey", "brown", "purple".
const TileKind& plainTileKind(long draw);
