#pragma once
// The frame's render list: the visible tree flattened in painter's order into
// textured, coloured quads with clip rectangles, batched by texture and state.
// Backends only upload and draw it; headless tests assert on it.
#include <cstdint>
#include <string>
#include <vector>

#include "eng/geometry.h"

namespace eng {

class Node;
class Texture;

// GL blend factors, as the particle descriptions give them.
enum : int {
    kBlendZero = 0,
    kBlendOne = 1,
    kBlendSrcColor = 0x0300,
    kBlendOneMinusSrcColor = 0x0301,
    kBlendSrcAlpha = 0x0302,
    kBlendOneMinusSrcAlpha = 0x0303,
    kBlendDstAlpha = 0x0304,
    kBlendOneMinusDstAlpha = 0x0305,
    kBlendDstColor = 0x0306,
    kBlendOneMinusDstColor = 0x0307,
};

// Colours are premultiplied by alpha; the default blend suits premultiplied textures.
struct BlendFunc {
    int src = kBlendOne;
    int dst = kBlendOneMinusSrcAlpha;
    bool operator==(const BlendFunc&) const = default;
};

struct RenderVertex {
    float x, y;  // design points
    float u, v;  // texture coordinates, top-left origin; may lie outside 0..1 (edges stretch)
    uint8_t r, g, b, a;
};

struct RenderQuad {
    RenderVertex v[4];  // bottom-left, bottom-right, top-left, top-right
    uint32_t texture;   // GPU texture id, 0 = none
    BlendFunc blend;
    int16_t clip;      // index into clips, -1 = none
    const Node* node;  // the node that emitted it (valid during the frame only)
    Rect world;        // bounding rectangle in design points
};

struct RenderBatch {
    uint32_t texture;
    BlendFunc blend;
    int16_t clip;
    uint32_t firstQuad;
    uint32_t quadCount;
};

class RenderList {
public:
    RenderList();
    void clear();
    void addQuad(const RenderQuad& q);
    int16_t pushClip(const Rect& worldRect);  // intersected with the enclosing clip
    void popClip();
    int16_t currentClip() const { return clipStack_.empty() ? int16_t(-1) : clipStack_.back(); }

    const std::vector<RenderQuad>& quads() const { return quads_; }
    const std::vector<Rect>& clips() const { return clips_; }
    const std::vector<RenderBatch>& batches() const { return batches_; }
    size_t drawCalls() const { return batches_.size(); }
    // Texture switches between consecutive batches.
    size_t textureSwitches() const;

private:
    std::vector<RenderQuad> quads_;
    std::vector<Rect> clips_;
    std::vector<int16_t> clipStack_;
    std::vector<RenderBatch> batches_;
};

// What a node's draw needs: the list and the window size in points.
class RenderContext {
public:
    explicit RenderContext(RenderList& list) : list_(list) {}
    RenderList& list() { return list_; }
    // A textured quad covering the local rectangle `local`, mapped through toWorld.
    // uv is the texture rectangle (normalised, top-left origin): u0,v0 top-left, u1,v1 bottom-right.
    void addSprite(const Node* node, const Affine& toWorld, const Rect& local, uint32_t texture, float u0, float v0,
                   float u1, float v1, Color4B color, BlendFunc blend, bool rotatedUV = false);

private:
    RenderList& list_;
};

// Colour with opacity applied and premultiplied.
Color4B premultiplied(Color3B rgb, uint8_t opacity);

}  // namespace eng
