/*
 * Collects quads in drawing order, already in world space, and folds neighbours with the same
 * texture, blend and clip into batches. A batch is a first index and a count into quads_, so
 * drawing the batches in turn keeps the order of the quads. RenderContext::addSprite builds a
 * quad, marks it with the current clip and passes it to addQuad, so pushClip and popClip must be
 * paired around whatever they are to clip.
 */
#include "eng/render_list.h"

namespace eng {

RenderList::RenderList() {
    quads_.reserve(4096);
    batches_.reserve(256);
    clips_.reserve(16);
    clipStack_.reserve(16);
}

void RenderList::clear() {
    quads_.clear();
    clips_.clear();
    clipStack_.clear();
    batches_.clear();
}

void RenderList::addQuad(const RenderQuad& q) {
    const uint32_t index = static_cast<uint32_t>(quads_.size());
    quads_.push_back(q);
    if (!batches_.empty()) {
        // The last batch is the only candidate, since joining an earlier one would draw the quad
        // beneath what lies between. Textures A, A, B, A give three batches of 2, 1 and 1.
        RenderBatch& last = batches_.back();
        if (last.texture == q.texture && last.blend == q.blend && last.clip == q.clip) {
            ++last.quadCount;
            return;
        }
    }
    batches_.push_back({q.texture, q.blend, q.clip, index, 1});
}

int16_t RenderList::pushClip(const Rect& worldRect) {
    Rect r = worldRect;
    // A nested clip can only narrow: 50 to 200 inside 0 to 100 leaves 50 to 100.
    if (!clipStack_.empty()) r = clips_[static_cast<size_t>(clipStack_.back())].intersection(r);
    clips_.push_back(r);
    const auto index = static_cast<int16_t>(clips_.size() - 1);
    clipStack_.push_back(index);
    return index;
}

void RenderList::popClip() {
    // The rectangle itself stays in clips_ until clear, because quads already added refer to it by
    // index.
    if (!clipStack_.empty()) clipStack_.pop_back();
}

size_t RenderList::textureSwitches() const {
    size_t n = 0;
    for (size_t i = 1; i < batches_.size(); ++i) n += batches_[i].texture != batches_[i - 1].texture;
    return n;
}

Color4B premultiplied(Color3B rgb, uint8_t opacity) {
    // Adding 127 rounds to the nearest value: channel 101 at opacity 128 gives 13055 / 255 = 51,
    // where plain division gives 50.
    auto mul = [opacity](uint8_t c) { return static_cast<uint8_t>((c * opacity + 127) / 255); };
    return {mul(rgb.r), mul(rgb.g), mul(rgb.b), opacity};
}

void RenderContext::addSprite(const Node* node, const Affine& toWorld, const Rect& local, uint32_t texture, float u0,
                              float v0, float u1, float v1, Color4B c, BlendFunc blend, bool rotatedUV) {
    RenderQuad q;
    const Vec2 corners[4] = {{local.minX(), local.minY()},
                             {local.maxX(), local.minY()},
                             {local.minX(), local.maxY()},
                             {local.maxX(), local.maxY()}};
    // Texture coordinates per corner: bottom-left, bottom-right, top-left, top-right.
    float us[4] = {u0, u1, u0, u1};
    float vs[4] = {v1, v1, v0, v0};
    if (rotatedUV) {
        // The frame is stored turned a quarter clockwise in its atlas.
        const float ru[4] = {u0, u0, u1, u1};
        // Going right across the quad changes v and going up changes u, the other way round from
        // the upright case.
        const float rv[4] = {v0, v1, v0, v1};
        for (int i = 0; i < 4; ++i) {
            us[i] = ru[i];
            vs[i] = rv[i];
        }
    }
    for (int i = 0; i < 4; ++i) {
        const Vec2 w = toWorld.apply(corners[i]);
        q.v[i] = {w.x, w.y, us[i], vs[i], c.r, c.g, c.b, c.a};
    }
    q.texture = texture;
    q.blend = blend;
    q.clip = list_.currentClip();
    q.node = node;
    q.world = toWorld.applyRect(local);
    list_.addQuad(q);
}

}  // namespace eng
