#include "board/box.h"

#include <cstring>

#include "eng/actions.h"
#include "eng/particle_system.h"
#include "screens/k4_animation.h"

namespace {

enum class Look { Plain, Super, Lane, Bomber, Atlas, Timer };

struct Kind {
    const char* name;
    int colourId;
    const char* image;  // a picture file, or an atlas frame for Look::Atlas
    Look look;
    float pulse;        // super glow half-period
};

// Looked up in this order; the first equal name decides.
constexpr Kind kKinds[] = {
    {"red", 1, "ingame_tile_1.png", Look::Plain, 0},
    {"grey", 2, "ingame_tile_2.png", Look::Plain, 0},
    {"brown", 3, "ingame_tile_3.png", Look::Plain, 0},
    {"purple", 4, "ingame_tile_5.png", Look::Plain, 0},
    {"green", 5, "ingame_tile_5.png", Look::Plain, 0},
    {"redSuper", 1, "ingame_tile_1.png", Look::Super, 0.3f},
    {"greySuper", 2, "ingame_tile_2.png", Look::Super, 0.5f},
    {"brownSuper", 3, "ingame_tile_3.png", Look::Super, 0.5f},
    {"purpleSuper", 4, "ingame_tile_5.png", Look::Super, 0.5f},
    {"greenSuper", 5, "ingame_tile_5.png", Look::Super, 0.5f},
    {"laneClearer", 6, "ingame_PU_rocket.png", Look::Lane, 0},
    {"bomberTile", 7, "ingame_PU_time.png", Look::Bomber, 0},
    {"BigBombTileRed", 8, "POWERUPS/r16.png", Look::Atlas, 0},
    {"BigBombTileBlue", 9, "POWERUPS/b16.png", Look::Atlas, 0},
    {"BigBombTileBrown", 10, "POWERUPS/y16.png", Look::Atlas, 0},
    {"BigBombTileSilver", 11, "POWERUPS/p16.png", Look::Atlas, 0},
    {"StarPowerTile", 12, "POWERUPS/laneclearx.png", Look::Atlas, 0},
    {"RedColorRemonedTile", 13, "POWERUPS/r_x.png", Look::Atlas, 0},
    {"BlueColorRemonedTile", 14, "POWERUPS/b_x.png", Look::Atlas, 0},
    {"YellowColorRemonedTile", 15, "POWERUPS/y_x.png", Look::Atlas, 0},
    {"PurpleColorRemonedTile", 16, "POWERUPS/p_x.png", Look::Atlas, 0},
    {"TimerTile", 0, "ingame_PU_time.png", Look::Timer, 0},
};

const Kind* findKind(const char* name) {
    if (!name) return nullptr;
    for (const Kind& k : kKinds) {
        if (std::strcmp(k.name, name) == 0) return &k;
    }
    return nullptr;
}

}  // namespace

Box* Box::box(const char* name, bool flagA, bool withGlow) {
    auto* tile = new Box();
    tile->createBox(name, flagA, withGlow);
    tile->powerKind = kPlain;
    tile->inChain = 0;
    tile->visited = false;
    tile->autorelease();
    return tile;
}

bool Box::createBox(const char* name, bool /*flagA*/, bool withGlow) {
    kindName_ = name ? name : "";
    const Kind* kind = findKind(name);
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
        superGlow[colourId - 1] = glow;
        // No position: the glow's centre sits at the tile's lower-left corner.
        addChild(glow, 1);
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
