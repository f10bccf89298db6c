/*
 * Keeps a tree of reference-counted nodes and carries entering, leaving, cleanup, transforms and
 * drawing through it. A parent holds one reference to a child from addChild until it is detached,
 * and keeps its children sorted by z so that visit can draw them in list order. Whether a node's
 * scheduled calls and actions run depends on running_, which onEnter and onExit pass down the
 * tree, and on pausedByUser_, which belongs to the node alone. The callbacks may change the tree,
 * so the walks that make them work on a snapshot or a swapped-out list.
 */
#include "eng/node.h"

#include <algorithm>
#include <cmath>

#include "eng/action.h"
#include "eng/director.h"
#include "eng/touch_dispatcher.h"

namespace eng {

namespace {
// Stamped on a child at each insertion, reordering included, so a larger arrival_ means a later
// insertion.
uint64_t g_arrival = 0;
size_t g_liveNodes = 0;

// Children may add or remove siblings while being entered, left or cleaned up: each such
// walk goes over a snapshot of the children, retained, taken at the end of one shared
// list (walks nest, each above the last) so that taking it costs no allocation.
class ChildSnapshot {
public:
    // base_ is the length of the shared list before these children go on. If an outer walk holds 3
    // entries and there are 2 children, base_ is 3, end_ is 5 and index 0 reads entry 3.
    explicit ChildSnapshot(const std::vector<Node*>& children) : list_(shared()), base_(list_.size()) {
        list_.insert(list_.end(), children.begin(), children.end());
        end_ = list_.size();
        for (size_t i = base_; i < end_; ++i) list_[i]->retain();
    }
    ~ChildSnapshot() {
        // Releases may run destructors that take snapshots of their own above this one.
        for (size_t i = base_; i < end_; ++i) list_[i]->release();
        // Snapshots end in the reverse order of their making, so those above have already shrunk
        // the list to end_ and this drops just this one's entries.
        list_.resize(base_);
    }
    ChildSnapshot(const ChildSnapshot&) = delete;
    ChildSnapshot& operator=(const ChildSnapshot&) = delete;
    size_t size() const { return end_ - base_; }
    // Goes through the vector and an index, because a nested snapshot may grow the list and move
    // its storage.
    Node* operator[](size_t i) const { return list_[base_ + i]; }

private:
    static std::vector<Node*>& shared() {
        static auto* list = new std::vector<Node*>();
        return *list;
    }
    std::vector<Node*>& list_;
    size_t base_, end_;
};

// The children lists of nodes that went, for the next nodes that take a child: the nodes an
// effect makes by the dozen (a blast's layer over its sprite) then cost no allocation.
class SpareChildLists {
public:
    SpareChildLists() { lists_.reserve(kKept); }
    void give(std::vector<Node*>&& list) {
        // A refused list is not moved from, so it stays with the caller and is freed there.
        if (list.capacity() == 0 || list.capacity() > kLongest || lists_.size() >= kKept) return;
        // Drops bare pointers without releasing them, so the caller must have given up its
        // references first; the capacity is what gets passed on.
        list.clear();
        lists_.push_back(std::move(list));
    }
    void takeInto(std::vector<Node*>& list) {
        if (lists_.empty()) {
            // Both paths leave a capacity above zero, which is how insertChild knows that a node
            // has its list already.
            list.reserve(kFirstCapacity);
            return;
        }
        list = std::move(lists_.back());
        lists_.pop_back();
    }
    static SpareChildLists& get() {
        static auto* spares = new SpareChildLists();
        return *spares;
    }

private:
    static constexpr size_t kKept = 256;
    static constexpr size_t kLongest = 64;  // a long list goes back to the heap
    static constexpr size_t kFirstCapacity = 4;
    std::vector<std::vector<Node*>> lists_;
};
}  // namespace

Node* Node::create() {
    auto* n = new Node();
    // The creator's reference goes to the autorelease pool, so a caller that wants to keep the
    // node retains it or adds it to a parent.
    n->autorelease();
    return n;
}

Node::Node() { ++g_liveNodes; }

Node::~Node() {
    --g_liveNodes;
    Director* d = Director::get();
    // The flag is set by the first schedule and stays set after the calls end, so a node that ever
    // scheduled is forgotten here and the others skip the scheduler.
    if (schedulesCalls_) {
        d->scheduler().unscheduleAll(this);
        d->scheduler().forgetTarget(this);
    }
    d->actionManager().removeAllActionsFromTarget(this);
    d->actionManager().forgetTarget(this);
    d->touchDispatcher().forget(this);
    std::vector<Node*> kids;
    // The list is emptied before the releases, so code run by a child's destructor finds no
    // children here. parent_ is cleared first because a child retained elsewhere outlives this
    // node and must not point at it.
    kids.swap(children_);
    for (Node* c : kids) {
        c->parent_ = nullptr;
        c->release();
    }
    SpareChildLists::get().give(std::move(kids));
}

size_t Node::liveNodes() { return g_liveNodes; }

void Node::setPosition(float x, float y) { position_ = {x, y}; }
void Node::setAnchorPoint(Vec2 a) { anchor_ = a; }
void Node::setContentSize(Size s) { contentSize_ = s; }
void Node::setScaleX(float s) { scaleX_ = s; }
void Node::setScaleY(float s) { scaleY_ = s; }
void Node::setRotation(float deg) { rotation_ = deg; }
void Node::setIgnoreAnchorPointForPosition(bool ignore) { ignoreAnchor_ = ignore; }

// --- tree ----------------------------------------------------------------------

void Node::addChild(Node* child) { addChild(child, child ? child->z_ : 0, child ? child->tag_ : kNoTag); }
void Node::addChild(Node* child, int z) { addChild(child, z, child ? child->tag_ : kNoTag); }

void Node::addChild(Node* child, int z, int tag) {
    // Null and self are ignored quietly. A node that has a parent must be removed from it before
    // it can be added here.
    if (!child || child == this) return;
    if (child->parent_) {
        log("engine: addChild of a node that already has a parent; ignored");
        return;
    }
    child->retain();
    child->tag_ = tag;
    insertChild(child, z);
    child->parent_ = this;
    // Comes last, when the child is listed, retained and has its parent_, so an onEnter that looks
    // around the tree or removes itself finds everything in place.
    if (running_) child->onEnter();
}

// Places the child without touching its reference count or parent_, which lets reorderChild reuse
// it for a child that is already owned.
void Node::insertChild(Node* child, int z) {
    child->z_ = z;
    child->arrival_ = ++g_arrival;
    if (children_.capacity() == 0) SpareChildLists::get().takeInto(children_);
    // The search needs a sorted list, so a listed child is erased before its z_ changes.
    // upper_bound lands after equal values, which keeps insertion order among them: z 0 put into
    // -1, 0, 0, 2 goes in at index 3.
    auto it = std::upper_bound(children_.begin(), children_.end(), z, [](int zz, const Node* n) { return zz < n->z_; });
    children_.insert(it, child);
}

void Node::reorderChild(Node* child, int z) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    // The list's reference travels with the pointer, so nothing is retained or released and the
    // child is not entered again. It lands behind siblings of equal z even if its z is unchanged.
    children_.erase(it);
    insertChild(child, z);
}

// Looks at direct children only; where tags repeat, the first in drawing order wins.
Node* Node::getChildByTag(int tag) const {
    for (Node* c : children_) {
        if (c->tag_ == tag) return c;
    }
    return nullptr;
}

void Node::detachChild(Node* child, size_t index, bool doCleanup) {
    // Holds the child until the return, since onExit or cleanup may already drop the list's
    // reference.
    RefGuard keep(child);
    if (running_ && child->running_) child->onExit();
    if (doCleanup) child->cleanup();
    // onExit or cleanup may have changed the list; find the child again.
    auto it = std::find(children_.begin(), children_.end(), child);
    // If the child is gone, those calls removed it and released the list's reference; a second
    // release would be one too many.
    if (it == children_.end()) return;
    children_.erase(it);
    child->parent_ = nullptr;
    child->release();
    (void)index;
}

void Node::removeChild(Node* child, bool doCleanup) {
    if (!child) return;
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    detachChild(child, static_cast<size_t>(it - children_.begin()), doCleanup);
}

void Node::removeChildByTag(int tag, bool doCleanup) {
    if (Node* c = getChildByTag(tag)) removeChild(c, doCleanup);
}

void Node::removeAllChildren(bool doCleanup) {
    RefGuard keepSelf(this);
    std::vector<Node*> kids;
    // children_ is empty while the callbacks run: a removeChild made from one finds nothing, and a
    // child added by one lands in the new list and stays. keepSelf covers a callback that drops
    // the last reference to this node.
    kids.swap(children_);
    for (Node* c : kids) {
        if (running_ && c->running_) c->onExit();
        if (doCleanup) c->cleanup();
        c->parent_ = nullptr;
    }
    // Releases wait until the whole list has left, so a child's onExit or cleanup can still reach
    // its siblings.
    for (Node* c : kids) c->release();
    SpareChildLists::get().give(std::move(kids));
}

void Node::removeFromParent(bool doCleanup) {
    // The node may be destroyed in this call, so nothing may use it afterwards.
    if (parent_) parent_->removeChild(this, doCleanup);
}

void Node::onEnter() {
    running_ = true;
    Director* d = Director::get();
    // A pause asked for by the user outlasts leaving and entering again; resumeSchedulerAndActions
    // is what lifts it.
    if (!pausedByUser_) {
        if (schedulesCalls_) d->scheduler().resumeTarget(this);
        d->actionManager().resumeTarget(this);
    }
    const ChildSnapshot kids(children_);
    for (size_t i = 0; i < kids.size(); ++i) {
        Node* c = kids[i];
        // The snapshot may hold a child that a sibling has since removed, or one removed and added
        // back, which addChild has already entered because running_ is set. Both are passed over.
        if (c->parent_ == this && !c->running_) c->onEnter();
    }
}

void Node::onExit() {
    running_ = false;
    Director* d = Director::get();
    // Pausing keeps the calls and actions for the next onEnter; cleanup is what drops them.
    if (schedulesCalls_) d->scheduler().pauseTarget(this);
    d->actionManager().pauseTarget(this);
    const ChildSnapshot kids(children_);
    for (size_t i = 0; i < kids.size(); ++i) {
        Node* c = kids[i];
        if (c->parent_ == this && c->running_) c->onExit();
    }
}

// Reaches the whole subtree whether or not it is running, and leaves the nodes attached.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllSelectors();
    const ChildSnapshot kids(children_);
    for (size_t i = 0; i < kids.size(); ++i) kids[i]->cleanup();
}

// --- geometry --------------------------------------------------------------------

Affine Node::nodeToParentTransform() const {
    const Vec2 ap{anchor_.x * contentSize_.width, anchor_.y * contentSize_.height};
    // The minus sign makes positive degrees turn clockwise with y up: at 90, c is 0 and s is -1,
    // so with scale 1 the point (1, 0) turns to (0, -1).
    const float rad = -rotation_ * 3.14159265358979f / 180.0f;
    const float c = std::cos(rad), s = std::sin(rad);
    Affine t;
    t.a = c * scaleX_;
    t.b = s * scaleX_;
    t.c = -s * scaleY_;
    t.d = c * scaleY_;
    // Position is where the anchor sits in the parent, unless the anchor is ignored for
    // positioning, in which case the origin sits there (but scaling still pivots on the anchor).
    Vec2 pos = position_;
    if (ignoreAnchor_) pos = pos + ap;
    // Shifts the result so that the anchor lands on pos. Unrotated, with width 100, anchor 0.5,
    // scaleX_ 2 and pos.x 10, ap.x is 50 and tx is 10 - 100 = -90, so local x 50 maps to 100 - 90
    // = 10.
    t.tx = pos.x - (t.a * ap.x + t.c * ap.y);
    t.ty = pos.y - (t.b * ap.x + t.d * ap.y);
    return t;
}

Affine Node::nodeToWorldTransform() const {
    Affine t = nodeToParentTransform();
    // The node's own transform applies first and then its ancestors' from the inside out; the
    // order matters because rotation and scale do not commute with translation.
    for (const Node* p = parent_; p; p = p->parent_) t = t.then(p->nodeToParentTransform());
    return t;
}

// Nothing is cached: each call walks the ancestors and inverts the result, so convert several
// points through one stored transform where it counts.
Affine Node::worldToNodeTransform() const { return nodeToWorldTransform().inverted(); }

Vec2 Node::convertToNodeSpace(Vec2 world) const { return worldToNodeTransform().apply(world); }
Vec2 Node::convertToWorldSpace(Vec2 local) const { return nodeToWorldTransform().apply(local); }

Rect Node::getBoundingBox() const {
    return nodeToParentTransform().applyRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}

Rect Node::getWorldBoundingBox() const {
    return nodeToWorldTransform().applyRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}

// --- actions ---------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    ActionManager& am = Director::get()->actionManager();
    am.addAction(action, this);
    // Follows addAction so that the new action is held too. It waits for onEnter or
    // resumeSchedulerAndActions.
    if (!running_ || pausedByUser_) am.pauseTarget(this);
    return action;
}

void Node::stopAction(Action* action) { Director::get()->actionManager().removeAction(action); }
void Node::stopAllActions() { Director::get()->actionManager().removeAllActionsFromTarget(this); }
void Node::stopActionByTag(int tag) { Director::get()->actionManager().removeActionByTag(tag, this); }
Action* Node::getActionByTag(int tag) const { return Director::get()->actionManager().getActionByTag(tag, this); }
size_t Node::getNumberOfRunningActions() const {
    return Director::get()->actionManager().numberOfRunningActionsInTarget(this);
}

// --- scheduled calls -------------------------------------------------------------

void Node::schedule(std::string_view key, ScheduleFn fn, double interval, unsigned repeat, double delay) {
    Scheduler& s = Director::get()->scheduler();
    schedulesCalls_ = true;
    s.schedule(this, key, std::move(fn), interval, repeat, delay);
    // A call scheduled off the tree or during a user pause is registered but held, just as
    // runAction does with actions.
    if (!running_ || pausedByUser_) s.pauseTarget(this);
}

void Node::scheduleOnce(std::string_view key, ScheduleFn fn, double delay) {
    schedule(key, std::move(fn), 0, 0, delay);
}

void Node::unschedule(std::string_view key) { Director::get()->scheduler().unschedule(this, key); }
void Node::unscheduleAllSelectors() {
    if (schedulesCalls_) Director::get()->scheduler().unscheduleAll(this);
}
bool Node::isScheduled(std::string_view key) const { return Director::get()->scheduler().isScheduled(this, key); }

void Node::pauseSchedulerAndActions() {
    // Affects this node alone; its children keep running.
    pausedByUser_ = true;
    if (schedulesCalls_) Director::get()->scheduler().pauseTarget(this);
    Director::get()->actionManager().pauseTarget(this);
}

void Node::resumeSchedulerAndActions() {
    pausedByUser_ = false;
    // Off the tree just the flag is cleared, and the next onEnter does the resuming.
    if (!running_) return;
    if (schedulesCalls_) Director::get()->scheduler().resumeTarget(this);
    Director::get()->actionManager().resumeTarget(this);
}

// --- drawing ---------------------------------------------------------------------

void Node::visit(RenderContext& ctx, const Affine& parentToWorld, uint8_t parentOpacity) {
    // A hidden node hides its whole subtree, because the children are reached only through here.
    if (!visible_) return;
    const Affine toWorld = nodeToParentTransform().then(parentToWorld);
    // Both loops share i. With children at z -2, -1, 0 and 3, the first two are drawn, then the
    // node itself, then the rest. This walks the live list without retaining, so drawing code must
    // not add or remove children.
    size_t i = 0;
    for (; i < children_.size() && children_[i]->z_ < 0; ++i) children_[i]->visit(ctx, toWorld, parentOpacity);
    draw(ctx, toWorld, parentOpacity);
    for (; i < children_.size(); ++i) children_[i]->visit(ctx, toWorld, parentOpacity);
}

}  // namespace eng
