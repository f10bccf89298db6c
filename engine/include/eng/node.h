#pragma once
// The scene graph's node: transform, visibility, children in z then arrival order,
// actions and scheduled calls.
//
// A node owns its children (one reference each). Removing a child with clean-up
// also stops its actions and scheduled calls, and those of its descendants.
// Actions and scheduled calls of a node that is not on screen wait until it is shown.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "eng/geometry.h"
#include "eng/log.h"
#include "eng/ref.h"
#include "eng/scheduler.h"

namespace eng {

class Action;
class RenderContext;

class Node : public Ref {
public:
    static constexpr int kNoTag = -1;

    static Node* create();  // deferred release
    Node();
    ~Node() override;

    // --- transform -----------------------------------------------------------
    void setPosition(float x, float y);
    void setPosition(Vec2 p) { setPosition(p.x, p.y); }
    Vec2 getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setAnchorPoint(Vec2 anchor);
    Vec2 getAnchorPoint() const { return anchor_; }
    virtual void setContentSize(Size size);
    Size getContentSize() const { return contentSize_; }
    void setScale(float s) {
        setScaleX(s);
        setScaleY(s);
    }
    virtual void setScaleX(float s);
    virtual void setScaleY(float s);
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    void setRotation(float degrees);
    float getRotation() const { return rotation_; }
    // Layers, scenes and menus are placed by their origin: the anchor does not move them.
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }

    // --- appearance ----------------------------------------------------------
    virtual void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }
    virtual void setOpacity(uint8_t opacity) { opacity_ = opacity; }
    uint8_t getOpacity() const { return opacity_; }
    virtual void setColor(Color3B color) { color_ = color; }
    Color3B getColor() const { return color_; }

    // --- tree ------------------------------------------------------------------
    void addChild(Node* child);
    void addChild(Node* child, int z);
    void addChild(Node* child, int z, int tag);
    void reorderChild(Node* child, int z);
    Node* getChildByTag(int tag) const;
    const std::vector<Node*>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    int getZOrder() const { return z_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // On screen: part of the running scene's tree.
    bool isRunning() const { return running_; }
    virtual void onEnter();
    virtual void onExit();
    // Stops this node's actions and scheduled calls and those of every descendant.
    virtual void cleanup();

    // --- geometry --------------------------------------------------------------
    // Local to parent.
    Affine nodeToParentTransform() const;
    Affine nodeToWorldTransform() const;
    Affine worldToNodeTransform() const;
    Vec2 convertToNodeSpace(Vec2 world) const;
    Vec2 convertToWorldSpace(Vec2 local) const;
    // The content rectangle in the parent's space.
    Rect getBoundingBox() const;
    // The content rectangle in world space (design points).
    Rect getWorldBoundingBox() const;

    // --- actions -----------------------------------------------------------------
    Action* runAction(Action* action);
    void stopAction(Action* action);
    void stopAllActions();
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // --- scheduled calls -------------------------------------------------------
    void schedule(std::string_view key, ScheduleFn fn, double interval = 0, unsigned repeat = kRepeatForever,
                  double delay = 0);
    void scheduleOnce(std::string_view key, ScheduleFn fn, double delay);
    void unschedule(std::string_view key);
    void unscheduleAllSelectors();
    bool isScheduled(std::string_view key) const;

    // Pauses or resumes this node's own actions and scheduled calls (not its children's).
    void pauseSchedulerAndActions();
    void resumeSchedulerAndActions();

    // --- drawing and description ----------------------------------------------
    // Adds this subtree to the frame's render list in painter's order.
    virtual void visit(RenderContext& ctx, const Affine& parentToWorld, uint8_t parentOpacity);
    // The class name shown by state dumps; game classes give their own.
    virtual const char* typeName() const { return "Node"; }
    // The picture file or frame this node shows, if any.
    virtual std::string imageName() const { return {}; }
    // The text this node shows, if any.
    virtual std::string text() const { return {}; }

    // Live nodes right now, for leak checks.
    static size_t liveNodes();

protected:
    // Emits this node's own quads, in its local space.
    virtual void draw(RenderContext& ctx, const Affine& toWorld, uint8_t opacity) {}
    void insertChild(Node* child, int z);
    void detachChild(Node* child, size_t index, bool cleanup);

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    bool ignoreAnchor_ = false;
    bool visible_ = true;
    bool running_ = false;
    bool pausedByUser_ = false;
    // Only a node that has scheduled a call is known to the scheduler: the many that never do
    // (tiles, sprites, effect layers) enter, leave and go without its lists being searched.
    // Its first call is paused then if the node is off screen or paused.
    bool schedulesCalls_ = false;
    uint8_t opacity_ = 255;
    Color3B color_;
    int z_ = 0;
    int tag_ = kNoTag;
    uint64_t arrival_ = 0;
    Node* parent_ = nullptr;
    std::vector<Node*> children_;

private:
    friend class ActionManager;
    // Kept by the action manager: its actions not yet finished or removed, and whether
    // they wait (off screen or paused).
    uint32_t actionCount_ = 0;
    int32_t firstAction_ = -1;  // the newest of its entries, each linking to the one before
    bool actionsPaused_ = false;
};

}  // namespace eng
