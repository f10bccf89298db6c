#include "model/tile_kinds.h"

#include <cstring>

#include "model/power_tile_kinds.h"

namespace {

using Look = TileKind::Look;

// The plain colours, and the green tiles that no rule makes.
constexpr TileKind kKindsWithoutPowerRow[] = {
    {"red", 1, "ingame_tile_1.png", Look::Plain},   {"grey", 2, "ingame_tile_2.png", Look::Plain},
    {"brown", 3, "ingame_tile_3.png", Look::Plain}, {"purple", 4, "ingame_tile_5.png", Look::Plain},
    {"green", 5, "ingame_tile_5.png", Look::Plain}, {"greenSuper", 5, "ingame_tile_5.png", Look::Super, 0.5f},
};
constexpr int kPlainColours = 4;

}  // namespace

// Names are unique, so the order they are looked up in decides nothing.
const TileKind* findTileKind(const char* name) {
    if (!name) return nullptr;
    for (const TileKind& k : kKindsWithoutPowerRow) {
        if (std::strcmp(k.name, name) == 0) return &k;
    }
    for (const PowerTileKind& power : powerTileKinds()) {
        for (const TileKind& k : power.drawnTiles()) {
            if (std::strcmp(k.name, name) == 0) return &k;
        }
    }
    return nullptr;
}

const TileKind& plainTileKind(long draw) { return kKindsWithoutPowerRow[draw % kPlainColours]; }
