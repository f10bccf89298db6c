/*
 * Builds a tile's sprite from its kind: the look picks how the picture is loaded and which glow,
 * sparkle or particles are laid on it as a child. Both factories end in the private createBox; the
 * one taking a name looks the kind up first. The tile keeps a pointer to its kind, not a copy, so
 * the kind must outlive it.
 */
#include "board/box.h"

#include "eng/actions.h"
#include "eng/particle_system.h"
#include "model/tile_kinds.h"
#include "ui/k4_animation.h"

using Look = TileKind::Look;

// The outcome of createBox is not passed on: a name without a kind still gives a tile, with kind()
// null and no decoration.
Box* Box::box(const char* name, bool flagA, bool withGlow) {
    auto* tile = new Box();
    tile->createBox(name, flagA, withGlow);
    tile->autorelease();
    return tile;
}

Box* Box::box(const TileKind& kind, bool /*flagA*/, bool withGlow) {
    auto* tile = new Box();
    // Set here because the createBox that takes a kind leaves the name alone.
    tile->kindName_ = kind.name;
    tile->createBox(kind, withGlow);
    tile->autorelease();
    return tile;
}

bool Box::createBox(const char* name, bool /*flagA*/, bool withGlow) {
    kindName_ = name ? name : "";
    const TileKind* kind = findTileKind(name);
    return kind && createBox(*kind, withGlow);
}

bool Box::createBox(const TileKind& kindMadeAs, bool withGlow) {
    kind_ = &kindMadeAs;
    const TileKind* kind = kind_;
    bool ok = false;
    switch (kind->look) {
        case Look::Plain: ok = initWithFile(kind->image); break;
        case Look::Super: {
            ok = initWithFile(kind->image);
            if (!withGlow) break;
            eng::Sprite* glow = eng::Sprite::create("ingame_tile_super.png");
            // Colour ids count from 1, so id 3 fills slot 2; glow() does the same sum.
            superGlow[kind->colourId - 1] = glow;
            // No position: the glow's centre sits at the tile's lower-left corner.
            addChild(glow, 1);
            // One full pulse lasts twice kind->pulse, and the glow never fades below 100.
            glow->runAction(eng::RepeatForever::create(eng::Sequence::create({
                eng::FadeTo::create(kind->pulse, 100),
                eng::FadeTo::create(kind->pulse, 255),
            })));
            break;
        }
        case Look::Lane:
        case Look::Bomber: {
            ok = initWithFile(kind->image);
            const bool bomber = kind->look == Look::Bomber;
            k4Animation* sparkle = k4Animation::initK4Animation();
            sparkle->createAnimation(bomber ? "greenBombSpar" : "greenBSpar", 6, bomber ? 0.1f : 0.03f, 0);
            // The size comes from the picture just loaded. Halves are cut to whole points: a width
            // of 55 gives 27.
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
            initWithFile("character_blank.png");
            ok = initWithSpriteFrameName(kind->image);
            break;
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

// Ids outside 1 to 5 give null, as do slots createBox never filled.
eng::Sprite* Box::glow() const {
    const int slot = kind_ ? kind_->colourId - 1 : -1;
    return slot >= 0 && slot < 5 ? superGlow[slot] : nullptr;
}

Box::~Box() = default;
