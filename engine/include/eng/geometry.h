/*
 * Small value types for layout and drawing, whose operations return new values and leave their
 * operands unchanged. An Affine carries points from a local space to its parent's: then() chains
 * such steps, inverted() goes back, and applyRect() maps a Rect through its corners. Colours start
 * as opaque white and an Affine as the identity.
 */
#pragma once
// Points, sizes, rectangles, colours and 2D affine transforms in design points.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace eng {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vec2&) const = default;
};

struct Size {
    float width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr bool operator==(const Size&) const = default;
};

struct Rect {
    Vec2 origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr float minX() const { return origin.x; }
    constexpr float minY() const { return origin.y; }
    constexpr float maxX() const { return origin.x + size.width; }
    constexpr float maxY() const { return origin.y + size.height; }
    constexpr float midX() const { return origin.x + size.width / 2; }
    constexpr float midY() const { return origin.y + size.height / 2; }
    // Edges included: a point on the shared edge of two rectangles is inside both.
    constexpr bool containsPoint(Vec2 p) const {
        // A rectangle of zero size still contains its origin; one with a negative width or height
        // contains nothing.
        return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
    constexpr bool intersects(const Rect& o) const {
        // Touching counts: (0,0,10,10) and (10,0,5,5) intersect, though the area they share has
        // zero width.
        return !(maxX() < o.minX() || o.maxX() < minX() || maxY() < o.minY() || o.maxY() < minY());
    }
    Rect intersection(const Rect& o) const {
        float x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
        float x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
        // With a gap on either axis both sizes become zero, and the origin stays at the larger
        // minima: (0,0,10,10) with (20,5,5,5) gives (20,5,0,0).
        if (x1 < x0 || y1 < y0) return Rect(x0, y0, 0, 0);
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    constexpr bool operator==(const Rect&) const = default;
};

struct Color3B {
    uint8_t r = 255, g = 255, b = 255;
    constexpr bool operator==(const Color3B&) const = default;
};

struct Color4B {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Color4B&) const = default;
};

struct Color4F {
    float r = 1, g = 1, b = 1, a = 1;
};

// Row-vector affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static constexpr Affine identity() { return {}; }
    constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this then parent: the result maps local points through this, then through parent.
    constexpr Affine then(const Affine& p) const {
        // Order matters: scaling by 2 and then moving by 10 takes x = 3 to 16, the reverse takes
        // it to 26.
        return {a * p.a + b * p.c, a * p.b + b * p.d,          c * p.a + d * p.c,
                c * p.b + d * p.d, tx * p.a + ty * p.c + p.tx, tx * p.b + ty * p.d + p.ty};
    }
    Affine inverted() const {
        float det = a * d - b * c;
        // A flattening transform, such as a scale of 0 on one axis, has no inverse; the identity
        // stands in and the division is skipped.
        if (det == 0) return identity();
        float inv = 1.0f / det;
        // The translation is negated and taken through the inverted linear part: scale 2 with tx
        // 10 inverts to scale 0.5 with tx -5, so 16 returns to 3.
        return {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
    }
    Rect applyRect(const Rect& r) const {
        // Rotation or mirroring can make any corner the extreme one, so all four are mapped. The
        // result is their upright bounding box, which can be larger than the turned shape.
        Vec2 p0 = apply({r.minX(), r.minY()}), p1 = apply({r.maxX(), r.minY()});
        Vec2 p2 = apply({r.minX(), r.maxY()}), p3 = apply({r.maxX(), r.maxY()});
        float x0 = std::min({p0.x, p1.x, p2.x, p3.x}), x1 = std::max({p0.x, p1.x, p2.x, p3.x});
        float y0 = std::min({p0.y, p1.y, p2.y, p3.y}), y1 = std::max({p0.y, p1.y, p2.y, p3.y});
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
};

}  // namespace eng
