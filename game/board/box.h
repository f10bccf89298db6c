#pragma once
// The tile's sprite, made by kind name: its picture and decoration. What the tile is in the
// round lives in the round's grid (model/tile.h).
#include <string>

#include "eng/sprite.h"

class k4Animation;
struct TileKind;

class Box : public eng::Sprite {
public:
    // Makes a tile of the named kind under deferred release; the caller adds it to the board.
    static Box* box(const char* name, bool flagA, bool withGlow);
    // The same for a kind already looked up, as the round's tiles carry theirs.
    static Box* box(const TileKind& kind, bool flagA, bool withGlow);
    bool createBox(const char* name, bool flagA, bool withGlow);
    ~Box() override;

    const char* typeName() const override { return "Box"; }
    // The kind name the tile was made from (for state dumps).
    const std::string& kindName() const { return kindName_; }
    // The kind it was made as; null for a name no kind has.
    const TileKind* kind() const { return kind_; }
    // A super tile's glow; null on any other tile and on a super tile made without one.
    eng::Sprite* glow() const;

    k4Animation* sparkAnimation = nullptr;
    // Glow slots by colour: red, grey, brown, purple, green.
    eng::Sprite* superGlow[5] = {};

private:
    Box() = default;
    bool createBox(const TileKind& kind, bool withGlow);
    std::string kindName_;
    const TileKind* kind_ = nullptr;
};
