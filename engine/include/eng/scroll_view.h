#pragma once
// A scroll view: a viewport onto a container larger than it, moved by dragging, with
// bounce at the ends. Its content is clipped to the viewport. It takes touches as a
// targeted handler that does not swallow, so taps still reach buttons in the content.
#include "eng/layer.h"

namespace eng {

class ScrollView : public Layer {
public:
    enum class Direction { Horizontal, Vertical, Both };

    // Deferred release. With no container a plain layer is made.
    static ScrollView* create(Size viewSize, Node* container = nullptr);
    ~ScrollView() override;

    void setViewSize(Size s) { viewSize_ = s; }
    Size getViewSize() const { return viewSize_; }
    Node* getContainer() const { return container_; }
    void setContainer(Node* container);
    // The container's position inside the viewport.
    void setContentOffset(Vec2 offset, bool animated = false);
    Vec2 getContentOffset() const;
    // Also sizes the container.
    void setContentSize(Size s) override;
    void setDirection(Direction d) { direction_ = d; }
    Direction getDirection() const { return direction_; }
    void setBounceable(bool b) { bounceable_ = b; }
    bool isBounceable() const { return bounceable_; }
    // The offsets the content may rest at.
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;
    bool isDragging() const { return dragging_; }

    void registerWithTouchDispatcher() override;
    bool onTouchBegan(Touch* touch) override;
    void onTouchMoved(Touch* touch) override;
    void onTouchEnded(Touch* touch) override;
    void onTouchCancelled(Touch* touch) override;

    void onExit() override;
    void visit(RenderContext& ctx, const Affine& parentToWorld, uint8_t parentOpacity) override;
    const char* typeName() const override { return "ScrollView"; }

private:
    ScrollView() = default;
    void settle(float dt);
    void startSettling();
    void stopMotion();
    Vec2 clampOffset(Vec2 o) const;
    Vec2 dragTo(Vec2 offset, Vec2 delta) const;

    Size viewSize_;
    Node* container_ = nullptr;
    Direction direction_ = Direction::Both;
    bool bounceable_ = true;
    bool dragging_ = false;
    int touchId_ = -1;
    Vec2 lastTouch_;
    Vec2 velocity_;
    Vec2 settleFrom_, settleTo_;
    float settleTime_ = 0;
};

}  // namespace eng
