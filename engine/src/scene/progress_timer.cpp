#include "eng/progress_timer.h"

#include <algorithm>
#include <cmath>

#include "eng/director.h"
#include "eng/sprite_frame.h"
#include "eng/texture.h"

namespace eng {

namespace {
float unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
}  // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    auto* p = new ProgressTimer();
    p->autorelease();
    p->anchor_ = {0.5f, 0.5f};
    if (sprite) {
        sprite->retain();
        p->sprite_ = sprite;
        p->contentSize_ = sprite->getContentSize();
        p->color_ = sprite->getColor();
        p->opacity_ = sprite->getOpacity();
    }
    return p;
}

ProgressTimer::~ProgressTimer() {
    if (sprite_) sprite_->release();
}

void ProgressTimer::setPercentage(float p) { percentage_ = std::isnan(p) ? 0.0f : std::clamp(p, 0.0f, 100.0f); }

void ProgressTimer::setOpacity(uint8_t o) {
    Node::setOpacity(o);
    if (sprite_) sprite_->setOpacity(o);
}

void ProgressTimer::setColor(Color3B c) {
    Node::setColor(c);
    if (sprite_) sprite_->setColor(c);
}

std::string ProgressTimer::imageName() const { return sprite_ ? sprite_->imageName() : std::string(); }

// Radial timers are drawn as bars: the game only ever shows bars, and a bar of the same
// percentage is an honest stand-in.
void ProgressTimer::draw(RenderContext& ctx, const Affine& toWorld, uint8_t) {
    if (!sprite_ || percentage_ <= 0) return;
    Texture* tex = sprite_->getTexture();
    if (!tex || sprite_->getOpacity() == 0) return;
    const float tw = float(tex->pixelsWide()), th = float(tex->pixelsHigh());
    if (tw <= 0 || th <= 0) return;

    // The sprite's quad and texture rectangle, as the sprite itself would draw them.
    const float scale = Director::get()->getContentScaleFactor();
    const SpriteFrame* frame = sprite_->displayFrame();
    const bool rotated = frame && frame->isRotated();
    const Vec2 offset = frame ? frame->offsetInPoints() : Vec2();
    const Rect& rect = sprite_->getTextureRect();
    const Size content = sprite_->getContentSize();
    const float rw = rotated ? rect.size.height : rect.size.width;
    const float rh = rotated ? rect.size.width : rect.size.height;
    const float u0 = rect.origin.x * scale / tw, v0 = rect.origin.y * scale / th;
    const float u1 = (rect.origin.x + rw) * scale / tw, v1 = (rect.origin.y + rh) * scale / th;
    const Rect quad((content.width - rect.size.width) / 2 + offset.x,
                    (content.height - rect.size.height) / 2 + offset.y, rect.size.width, rect.size.height);
    if (quad.size.width <= 0 || quad.size.height <= 0) return;

    // Along each axis the filled extent is alpha where the rate is 1 and whole where it is 0,
    // placed so that it contains the midpoint and grows away from it in proportion.
    const float alpha = percentage_ / 100;
    const Vec2 m{unit(midpoint_.x), unit(midpoint_.y)};
    const Vec2 r{unit(changeRate_.x), unit(changeRate_.y)};
    const Vec2 e{1 - r.x + r.x * alpha, 1 - r.y + r.y * alpha};
    const Rect filled(m.x * (1 - e.x) * content.width, m.y * (1 - e.y) * content.height, e.x * content.width,
                      e.y * content.height);
    const Rect part = filled.intersection(quad);
    if (part.size.width <= 0 || part.size.height <= 0) return;

    // Fractions of the quad, x from the left and y from the bottom.
    const float fx0 = (part.minX() - quad.minX()) / quad.size.width;
    const float fx1 = (part.maxX() - quad.minX()) / quad.size.width;
    const float fy0 = (part.minY() - quad.minY()) / quad.size.height;
    const float fy1 = (part.maxY() - quad.minY()) / quad.size.height;
    float pu0, pv0, pu1, pv1;
    if (rotated) {
        // Turned in the atlas: u runs up the quad and v across it.
        pu0 = u0 + (u1 - u0) * fy0, pu1 = u0 + (u1 - u0) * fy1;
        pv0 = v0 + (v1 - v0) * fx0, pv1 = v0 + (v1 - v0) * fx1;
    } else {
        // v has its origin at the top.
        pu0 = u0 + (u1 - u0) * fx0, pu1 = u0 + (u1 - u0) * fx1;
        pv0 = v1 - (v1 - v0) * fy1, pv1 = v1 - (v1 - v0) * fy0;
    }
    // Over the picture so far; a packed one is a rectangle of its page.
    ctx.addSprite(this, toWorld, part, tex->id(), tex->mapU(pu0), tex->mapV(pv0), tex->mapU(pu1), tex->mapV(pv1),
                  premultiplied(sprite_->getColor(), sprite_->getOpacity()), sprite_->getBlendFunc(), rotated);
}

}  // namespace eng
