/*
 * Builds board tiles from a kind name. The factory allocates a tile and passes the name on to a
 * lookup, first in the local table, then in the power rows; the kind found gives the picture, and
 * its look picks the decoration, which is added as a child of the tile. The chain marks start
 * cleared here and are changed later by the board's touch handling.
 */
#include "board/box.h"

#include <cstring>

#include "eng/actions.h"
#include "eng/particle_system.h"
#include "powerups/power_tile_kinds.h"
#include "screens/k4_animation.h"

namespace {

using Look = TileKind::Look;

// The plain colours, and the green super tile that no rule makes; every power tile's kind
// stands in the row of its power (powerups/power_tile_kinds.cpp).
constexpr TileKind kKindsWithoutPowerRow[] = {
    {"red", 1, "ingame_tile_1.png", Look::Plain},   {"grey", 2, "ingame_tile_2.png", Look::Plain},
    {"brown", 3, "ingame_tile_3.png", Look::Plain}, {"purple", 4, "ingame_tile_5.png", Look::Plain},
    {"green", 5, "ingame_tile_5.png", Look::Plain}, {"greenSuper", 5, "ingame_tile_5.png", Look::Super, 0.5f},
};

// Names are unique, so the order they are looked up in decides nothing.
const TileKind* findKind(const char* name) {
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

}  // namespace

Box* Box::box(const char* name, bool flagA, bool withGlow) {
    auto* tile = new Box();
    tile->createBox(name, flagA, withGlow);
    // The name does not decide this: a tile made from a power row's name also starts as kPlain, so
    // its power code has to be set after this call.
    tile->powerKind = kPlain;
    tile->inChain = 0;
    tile->visited = false;
    tile->autorelease();
    return tile;
}

bool Box::createBox(const char* name, bool /*flagA*/, bool withGlow) {
    // Stored before the lookup, so a state dump shows the requested name even when no kind
    // matches; the colour id then stays 0.
    kindName_ = name ? name : "";
    const TileKind* kind = findKind(name);
    if (!kind) return false;

    bool ok = false;
    switch (kind->look) {
        case Look::Plain:
            colourId = kind->colourId;
            ok = initWithFile(kind->image);
            break;
        case Look::Super: {
            colourId = kind->colourId;
            ok = initWithFile(kind->image);
            if (!withGlow) break;
            eng::Sprite* glow = eng::Sprite::create("ingame_tile_super.png");
            // Slots run from 0 while colour ids run from 1: greenSuper has id 5 and fills slot 4.
            // A super kind's id must stay within 1 to 5. Without the glow, the slot stays null.
            superGlow[colourId - 1] = glow;
            // No position: the glow's centre sits at the tile's lower-left corner.
            addChild(glow, 1);
            // One pulse takes twice the kind's value: at 0.5 the glow dims to 100 in half a second
            // and is back at 255 after a full second.
            glow->runAction(eng::RepeatForever::create(eng::Sequence::create({
                eng::FadeTo::create(kind->pulse, 100),
                eng::FadeTo::create(kind->pulse, 255),
            })));
            break;
        }
        case Look::Lane:
        case Look::Bomber: {
            colourId = kind->colourId;
            ok = initWithFile(kind->image);
            const bool bomber = kind->look == Look::Bomber;
            k4Animation* sparkle = k4Animation::initK4Animation();
            sparkle->createAnimation(bomber ? "greenBombSpar" : "greenBSpar", 6, bomber ? 0.1f : 0.03f, 0);
            // Read after the picture is loaded, since the size that centres the sparkle comes from
            // it.
            const eng::Size s = getContentSize();
            sparkle->setAnimPosition(static_cast<int>(s.width / 2), static_cast<int>(s.height / 2));
            if (bomber) {
                sparkAnimation = sparkle;
                addChild(sparkle, 2);
            } else {
                addChild(sparkle);
            }
            break;
        }
        case Look::Atlas:
            colourId = kind->colourId;
            initWithFile("character_blank.png");
            ok = initWithSpriteFrameName(kind->image);
            break;
        // The colour id is not copied here and stays 0, so this tile never counts towards a chain
        // of colours 1 to 5.
        case Look::Timer: {
            ok = initWithFile(kind->image);
            eng::ParticleSystem* sparks = eng::ParticleSystem::create("timerTile.plist");
            const eng::Size s = getContentSize();
            sparks->setPosition(s.width / 2, s.height / 2);
            addChild(sparks);
            break;
        }
    }
    return ok;
}

Box::~Box() = default;
