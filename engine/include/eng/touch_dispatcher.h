#pragma once
// Touch delivery.
//
// Targeted handlers come first, by priority (lower numbers first; among equals the
// most recently registered first). A targeted handler claims a touch by accepting its
// beginning, then receives its moves and its end; if it swallows, no later handler
// sees that touch. All-touches handlers then get what is left, in the same order.
// A cancelled touch is delivered as a cancel, never as an end.
#include <vector>

#include "eng/geometry.h"
#include "eng/ref.h"

namespace eng {

class Touch;

class TargetedTouchHandler {
public:
    virtual ~TargetedTouchHandler() = default;
    virtual bool onTouchBegan(Touch* touch) = 0;
    virtual void onTouchMoved(Touch* touch) {}
    virtual void onTouchEnded(Touch* touch) {}
    virtual void onTouchCancelled(Touch* touch) {}
};

class AllTouchesHandler {
public:
    virtual ~AllTouchesHandler() = default;
    virtual void onTouchesBegan(const std::vector<Touch*>& touches) {}
    virtual void onTouchesMoved(const std::vector<Touch*>& touches) {}
    virtual void onTouchesEnded(const std::vector<Touch*>& touches) {}
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches) {}
};

class TouchDispatcher {
public:
    TouchDispatcher();
    ~TouchDispatcher();

    // `owner` is kept alive while it is being called. Handlers added while a touch is
    // being delivered see only later touches.
    void addTargetedHandler(Ref* owner, TargetedTouchHandler* handler, int priority, bool swallows);
    void addAllTouchesHandler(Ref* owner, AllTouchesHandler* handler, int priority = 0);
    // Removes every handler of an owner; it is called no more, even later in the current delivery.
    void removeHandlersOf(const Ref* owner);
    bool hasHandlersOf(const Ref* owner) const;
    // Called when an owner is destroyed.
    void forget(const Ref* owner) { removeHandlersOf(owner); }
    size_t handlerCount() const;

    // Host input: pixels with a top-left origin.
    void touchesBegan(const std::vector<int>& ids, const std::vector<Vec2>& pixels);
    void touchesMoved(const std::vector<int>& ids, const std::vector<Vec2>& pixels);
    void touchesEnded(const std::vector<int>& ids, const std::vector<Vec2>& pixels);
    void touchesCancelled(const std::vector<int>& ids, const std::vector<Vec2>& pixels);

    size_t activeTouches() const { return touches_.size(); }
    void clear();

private:
    enum class Phase { Began, Moved, Ended, Cancelled };
    struct Entry {
        Ref* owner;
        void* handler;  // TargetedTouchHandler* or AllTouchesHandler*
        bool targeted;
        int priority;
        unsigned long long order;
        bool swallows;
        bool dead;
    };
    struct Claim {
        int touchId;
        const Ref* owner;
    };
    void dispatch(Phase phase, const std::vector<int>& ids, const std::vector<Vec2>& pixels);
    void insert(const Entry& e);
    void compact();
    Touch* findTouch(int id) const;
    bool claimed(int touchId, const Ref* owner) const;
    void dropTouch(Touch* t);

    std::vector<Entry> entries_;
    std::vector<Entry> pending_;
    std::vector<Claim> claims_;
    std::vector<Touch*> touches_;
    std::vector<Touch*> set_, scratch_;
    unsigned long long order_ = 0;
    int dispatching_ = 0;
    bool dirty_ = false;
};

}  // namespace eng
