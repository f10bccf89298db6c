#include "ui/k4_animation.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "eng/actions.h"
#include "eng/sprite.h"
#include "eng/sprite_frame.h"

namespace {

// The names of a run's frames from 1: "<prefix>0<i>.png" up to 9, "<prefix><i>.png" from 10,
// cut at 49 characters. The prefix is written once and only the number and extension after
// it for each frame: formatting every name of every blast cost more than the blast.
class FrameNames {
public:
    explicit FrameNames(const char* prefix) : prefixLength_(std::min(std::strlen(prefix), kMaxLength)) {
        std::memcpy(buf_, prefix, prefixLength_);
    }
    std::string_view operator()(int i) {
        char digits[12];
        size_t n = 0;
        for (auto v = static_cast<unsigned>(i); v > 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
        if (i <= 9) digits[n++] = '0';
        size_t length = prefixLength_;
        auto put = [&](char c) {
            if (length < kMaxLength) buf_[length++] = c;
        };
        while (n > 0) put(digits[--n]);
        for (char c : std::string_view(".png")) put(c);
        buf_[length] = '\0';
        return {buf_, length};
    }

private:
    static constexpr size_t kMaxLength = 49;
    char buf_[kMaxLength + 1];
    size_t prefixLength_;
};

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
    FrameNames name(prefix);
    sprite = eng::Sprite::createWithSpriteFrameName(name(1));
    addChild(sprite, 0, kSpriteTag);

    eng::Animation* animation = eng::Animation::create(delay);
    eng::SpriteFrameCache* cache = eng::SpriteFrameCache::get();
    for (int i = 1; i <= frameCount; ++i) {
        animation->addFrame(cache->spriteFrameByName(name(i)));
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
    if (sprite) sprite->setPosition(static_cast<float>(x), static_cast<float>(y));
}

void k4Animation::releaseAnimation() {
    if (!sprite) return;
    // Leaving the parent may drop the last reference while our own call-back is running.
    eng::RefGuard keep(this);
    sprite = nullptr;
    action = nullptr;
    removeFromParent(true);
}
