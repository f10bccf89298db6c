/*
 * Lets a finger drag a container inside a fixed window, clips it to that window and eases it back
 * when it is let go past an end. The scroll offset is simply the container's position, which rests
 * between minContainerOffset and zero. A touch is claimed in onTouchBegan, moves the container
 * through dragTo and starts the settling when it ends. A tagged action and the scheduled settle
 * can also move the container, so stopMotion ends both before something else takes over.
 */
#include "eng/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "eng/actions.h"
#include "eng/director.h"
#include "eng/render_list.h"
#include "eng/touch.h"

namespace eng {

namespace {
constexpr int kOffsetActionTag = 0x5C011;
constexpr double kAnimatedOffsetSeconds = 0.15;
constexpr float kSettleSeconds = 0.2f;
constexpr const char* kSettleKey = "settle";

// Past an end the content follows the finger at half rate: positions beyond an end are
// kept as the distance the finger would have moved them, then halved.
float toFinger(float o, float lo, float hi) {
    // With hi at 0, an offset of 20 stands for 40 of finger travel; 10 more makes 50, which
    // fromFinger turns into 25.
    if (o > hi) return hi + (o - hi) * 2;
    if (o < lo) return lo + (o - lo) * 2;
    return o;
}
// The inverse of toFinger for the same lo and hi, so a pull out and back by equal amounts restores
// the offset.
float fromFinger(float f, float lo, float hi) {
    if (f > hi) return hi + (f - hi) / 2;
    if (f < lo) return lo + (f - lo) / 2;
    return f;
}
}  // namespace

ScrollView* ScrollView::create(Size viewSize, Node* container) {
    auto* sv = new ScrollView();
    sv->autorelease();
    sv->viewSize_ = viewSize;
    sv->touchEnabled_ = true;
    sv->touchMode_ = TouchMode::OneByOne;
    sv->touchPriority_ = 0;
    sv->swallows_ = false;
    sv->setContainer(container ? container : Layer::create());
    return sv;
}

ScrollView::~ScrollView() = default;

void ScrollView::setContainer(Node* container) {
    if (!container || container == container_) return;
    // addChild would ignore such a node, and container_ would then name something that is not a
    // child of this view.
    if (container->getParent()) {
        log("engine: a scroll view's container already has a parent; ignored");
        return;
    }
    // Must run while container_ is still the old one, since the running action is looked up
    // through it.
    stopMotion();
    if (container_) removeChild(container_, true);
    container_ = container;
    container_->setAnchorPoint({0, 0});
    container_->setPosition(0, 0);
    addChild(container_);
    // Calls the base version because this class's override would write the size back to the
    // container.
    Node::setContentSize(container_->getContentSize());
}

// This is the size of the content, shared with the container; the visible window is viewSize_.
void ScrollView::setContentSize(Size s) {
    Node::setContentSize(s);
    if (container_) container_->setContentSize(s);
}

Vec2 ScrollView::getContentOffset() const { return container_ ? container_->getPosition() : Vec2(); }

Vec2 ScrollView::minContainerOffset() const {
    if (!container_) return {};
    const Size c = container_->getContentSize();
    const float w = c.width * container_->getScaleX(), h = c.height * container_->getScaleY();
    // A window 300 wide over content 500 wide at scale 2 gives 300 - 1000 = -700. Content smaller
    // than the window gives 0, which pins it in place and keeps the lower bound from passing the
    // upper one, as std::clamp requires.
    return {std::min(0.0f, viewSize_.width - w), std::min(0.0f, viewSize_.height - h)};
}

Vec2 ScrollView::maxContainerOffset() const { return {0, 0}; }

Vec2 ScrollView::clampOffset(Vec2 o) const {
    const Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
    return {std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y)};
}

void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    // A NaN would come through the clamp unchanged and stay in the container's position.
    if (!container_ || !std::isfinite(offset.x) || !std::isfinite(offset.y)) return;
    if (!bounceable_) offset = clampOffset(offset);
    stopMotion();
    if (animated) {
        Action* move = MoveTo::create(kAnimatedOffsetSeconds, offset);
        // The tag is how stopMotion finds this action without holding a pointer to it.
        move->setTag(kOffsetActionTag);
        container_->runAction(move);
    } else {
        container_->setPosition(offset);
    }
}

void ScrollView::stopMotion() {
    if (container_) container_->stopActionByTag(kOffsetActionTag);
    unschedule(kSettleKey);
}

Vec2 ScrollView::dragTo(Vec2 offset, Vec2 delta) const {
    if (direction_ == Direction::Vertical) delta.x = 0;
    if (direction_ == Direction::Horizontal) delta.y = 0;
    if (!bounceable_) return clampOffset(offset + delta);
    const Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
    // The delta is added in finger distance and then converted back. From -10 with hi at 0, a
    // delta of 30 gives a finger position of 20 and an offset of 10.
    return {fromFinger(toFinger(offset.x, lo.x, hi.x) + delta.x, lo.x, hi.x),
            fromFinger(toFinger(offset.y, lo.y, hi.y) + delta.y, lo.y, hi.y)};
}

void ScrollView::registerWithTouchDispatcher() {
    // Never swallows: a tap in the list still reaches the buttons inside it.
    Director::get()->touchDispatcher().addTargetedHandler(this, static_cast<TargetedTouchHandler*>(this), 0, false);
}

bool ScrollView::onTouchBegan(Touch* touch) {
    // A touchId_ of -1 means that no finger holds the view; while one does, a second is refused.
    if (!container_ || touchId_ != -1 || !running_) return false;
    // Visibility is kept per node, so a hidden ancestor shows up only by asking up the chain.
    for (const Node* n = this; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
    }
    const Rect view = nodeToWorldTransform().applyRect(Rect(0, 0, viewSize_.width, viewSize_.height));
    if (!view.containsPoint(touch->getLocation())) return false;
    stopMotion();
    touchId_ = touch->getId();
    lastTouch_ = touch->getLocation();
    velocity_ = {};
    dragging_ = true;
    return true;
}

void ScrollView::onTouchMoved(Touch* touch) {
    if (touch->getId() != touchId_ || !container_) return;
    const Vec2 now = touch->getLocation();
    // Taking the difference in node space removes the view's own scale and rotation: at a world
    // scale of 2, a move of 10 on screen shifts the content by 5.
    const Vec2 delta = convertToNodeSpace(now) - convertToNodeSpace(lastTouch_);
    lastTouch_ = now;
    const Vec2 before = getContentOffset();
    container_->setPosition(dragTo(before, delta));
    const double dt = Director::get()->getAnimationInterval();
    // Measured from the offset after limits and halving, in units per second: 5 in a frame of 1/60
    // s is 300.
    if (dt > 0) velocity_ = (getContentOffset() - before) * float(1 / dt);
}

void ScrollView::onTouchEnded(Touch* touch) {
    if (touch->getId() != touchId_) return;
    touchId_ = -1;
    dragging_ = false;
    startSettling();
}

void ScrollView::onTouchCancelled(Touch* touch) { onTouchEnded(touch); }

void ScrollView::onExit() {
    // A drag cut short by leaving the screen must not hold the view.
    touchId_ = -1;
    dragging_ = false;
    // Leaving pauses the scheduled settle, so content past an end is put back at once and does not
    // wait there for the next onEnter.
    if (container_ && getContentOffset() != clampOffset(getContentOffset())) {
        unschedule(kSettleKey);
        container_->setPosition(clampOffset(getContentOffset()));
    }
    Layer::onExit();
}

void ScrollView::startSettling() {
    if (!container_) return;
    settleFrom_ = getContentOffset();
    settleTo_ = clampOffset(settleFrom_);
    if (settleTo_ == settleFrom_) return;
    settleTime_ = 0;
    // The lambda holds a bare this, which works because the node's destructor unschedules its
    // calls.
    schedule(kSettleKey, [this](float dt) { settle(dt); });
}

void ScrollView::settle(float dt) {
    if (!container_) {
        unschedule(kSettleKey);
        return;
    }
    settleTime_ += dt;
    const float k = std::min(1.0f, settleTime_ / kSettleSeconds);
    // Halfway, k is 0.5 and ease is 1 - 0.125 = 0.875. k is capped at 1, so a long frame lands
    // exactly on settleTo_ and does not overshoot.
    const float ease = 1 - (1 - k) * (1 - k) * (1 - k);  // eases out
    container_->setPosition(settleFrom_ + (settleTo_ - settleFrom_) * ease);
    if (k >= 1) unschedule(kSettleKey);
}

void ScrollView::visit(RenderContext& ctx, const Affine& parentToWorld, uint8_t parentOpacity) {
    // Returns before pushClip, so the clip stack stays balanced.
    if (!visible_) return;
    const Affine toWorld = nodeToParentTransform().then(parentToWorld);
    // The clip is the upright box around the transformed window, so a rotated view clips to more
    // than its own outline.
    ctx.list().pushClip(toWorld.applyRect(Rect(0, 0, viewSize_.width, viewSize_.height)));
    // Takes parentToWorld and not toWorld, because Node::visit applies this node's transform
    // itself.
    Node::visit(ctx, parentToWorld, parentOpacity);
    ctx.list().popClip();
}

}  // namespace eng
