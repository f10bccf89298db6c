#pragma once
// The tile: a sprite with a little game state, made by kind name.
#include <string>

#include "eng/sprite.h"

class k4Animation;

// A tile the factory makes by name: its colour id, its picture (a file, or an atlas frame
// for Look::Atlas) and its decoration. The power tiles' kinds are listed with their rows.
struct TileKind {
    enum class Look { Plain, Super, Lane, Bomber, Atlas, Timer };
    const char* name = nullptr;
    int colourId = 0;
    const char* image = nullptr;
    Look look = Look::Plain;
    float pulse = 0;  // super glow half-period
};

class Box : public eng::Sprite {
public:
    // Power kind codes; each power kind's row is in powerups/power_tile_kinds.cpp.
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

    // Makes a tile of the named kind under deferred release; the caller adds it to the board.
    static Box* box(const char* name, bool flagA, bool withGlow);
    bool createBox(const char* name, bool flagA, bool withGlow);
    ~Box() override;

    const char* typeName() const override { return "Box"; }
    // The kind name the tile was made from (for state dumps).
    const std::string& kindName() const { return kindName_; }

    int powerKind = 0;
    int colourId = 0;
    int inChain = 0;
    bool visited = false;
    k4Animation* sparkAnimation = nullptr;
    // Glow slots by colour: red, grey, brown, purple, green.
    eng::Sprite* superGlow[5] = {};

private:
    Box() = default;
    std::string kindName_;
};
