#pragma once
// A progress timer over a sprite. In bar mode the visible part of the picture is the
// percentage of its extent along the change rate, growing from the midpoint; only the
// filled part shows. A radial timer is drawn as a bar of the same percentage.
#include "eng/node.h"
#include "eng/sprite.h"

namespace eng {

class ProgressTimer : public Node {
public:
    enum class Type { Radial, Bar };

    static ProgressTimer* create(Sprite* sprite);  // deferred release
    ~ProgressTimer() override;

    void setType(Type t) { type_ = t; }
    Type getType() const { return type_; }
    // Where the bar grows from, in the picture's unit square: (0, y) grows from the left edge.
    void setMidpoint(Vec2 m) { midpoint_ = m; }
    Vec2 getMidpoint() const { return midpoint_; }
    // Which axes the bar grows along: (1, 0) horizontally, the height always whole.
    void setBarChangeRate(Vec2 r) { changeRate_ = r; }
    Vec2 getBarChangeRate() const { return changeRate_; }
    // Clamped to 0..100.
    void setPercentage(float p);
    float getPercentage() const { return percentage_; }
    Sprite* getSprite() const { return sprite_; }

    void setOpacity(uint8_t o) override;
    void setColor(Color3B c) override;
    const char* typeName() const override { return "ProgressTimer"; }
    std::string imageName() const override;

protected:
    void draw(RenderContext& ctx, const Affine& toWorld, uint8_t opacity) override;

private:
    ProgressTimer() = default;
    Sprite* sprite_ = nullptr;
    Type type_ = Type::Bar;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 changeRate_{1, 1};
    float percentage_ = 0;
};

}  // namespace eng
