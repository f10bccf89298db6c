/*
 * Plays a numbered run of sprite frames on a single child sprite. createAnimation looks the frames
 * up by name in the shared cache, so they must be loaded there first. A repeat of 0 loops without
 * end; a positive repeat plays the run that many times and then calls releaseAnimation, which
 * takes the layer off its parent.
 */
#include "screens/k4_animation.h"

#include <cstdio>

#include "eng/actions.h"
#include "eng/sprite.h"
#include "eng/sprite_frame.h"

namespace {
// Frame names must fit this buffer, terminator included.
constexpr size_t kFrameNameSize = 50;

// Pads the number to two digits: prefix "spark_" gives "spark_09.png" for 9 and "spark_10.png" for
// 10.
void frameName(char (&buf)[kFrameNameSize], const char* prefix, int i) {
    std::snprintf(buf, sizeof buf, i <= 9 ? "%s0%d.png" : "%s%d.png", prefix, i);
}
}  // namespace

k4Animation* k4Animation::initK4Animation() {
    auto* layer = new k4Animation();
    layer->initLayer();
    layer->autorelease();
    return layer;
}

bool k4Animation::initLayer() { return true; }

k4Animation::~k4Animation() = default;

void k4Animation::createAnimation(const char* prefix, int frameCount, float delay, int repeat) {
    char name[kFrameNameSize];
    frameName(name, prefix, 1);
    // The sprite starts on frame 1, so numbering must begin at 1 and not at 0.
    sprite = eng::Sprite::createWithSpriteFrameName(name);
    addChild(sprite, 0, kSpriteTag);

    eng::Animation* animation = eng::Animation::create(delay);
    eng::SpriteFrameCache* cache = eng::SpriteFrameCache::get();
    for (int i = 1; i <= frameCount; ++i) {
        frameName(name, prefix, i);
        animation->addFrame(cache->spriteFrameByName(name));
    }

    if (repeat == 0) {
        action = eng::RepeatForever::create(eng::Animate::create(animation));
    } else {
        action = eng::Sequence::create({
            eng::Repeat::create(eng::Animate::create(animation), static_cast<unsigned>(repeat)),
            eng::CallFunc::create([this] { releaseAnimation(); }),
        });
    }
    sprite->runAction(action);
}

void k4Animation::setAnimPosition(int x, int y) {
    // Has no effect before createAnimation has made the sprite or after releaseAnimation has
    // dropped it.
    if (sprite) sprite->setPosition(static_cast<float>(x), static_cast<float>(y));
}

void k4Animation::releaseAnimation() {
    // The cleared pointer marks the layer as released, so a second call returns here.
    if (!sprite) return;
    // Leaving the parent may drop the last reference while our own call-back is running.
    eng::RefGuard keep(this);
    sprite = nullptr;
    action = nullptr;
    removeFromParent(true);
}
