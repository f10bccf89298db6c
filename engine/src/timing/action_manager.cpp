#include "eng/action_manager.h"

#include <algorithm>

#include "eng/action.h"
#include "eng/node.h"

namespace eng {

ActionManager::ActionManager() {
    entries_.reserve(512);
    graveyard_.reserve(512);
    dying_.reserve(512);
}

ActionManager::~ActionManager() { clear(); }

void ActionManager::addAction(Action* action, Node* target) {
    if (!action || !target) return;
    action->retain();
    entries_.push_back({action, target, frame_, target->firstAction_, false});
    target->firstAction_ = int32_t(entries_.size() - 1);
    ++target->actionCount_;
    action->startWithTarget(target);
}

void ActionManager::kill(size_t index) {
    Entry& e = entries_[index];
    if (e.dead) return;
    e.dead = true;
    dirty_ = true;
    ++deadCount_;
    // A target with no action left starts a new chain with its next one.
    if (--e.target->actionCount_ == 0) e.target->firstAction_ = -1;
    // stop() may run game code, which may start actions (and grow the list): the entry is
    // already dead and is not touched again.
    Action* a = e.action;
    a->stop();
}

void ActionManager::removeAction(Action* action) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].action == action && !entries_[i].dead) kill(i);
    }
    compactIfCrowded();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (!target) return;
    // Along the target's own chain; again if stopping one started another on it.
    bool progress = true;
    while (target->actionCount_ > 0 && progress) {
        progress = false;
        for (int32_t i = target->firstAction_; i >= 0 && target->actionCount_ > 0;) {
            const int32_t next = entries_[size_t(i)].nextOfTarget;
            if (!entries_[size_t(i)].dead) {
                kill(size_t(i));
                progress = true;
            }
            i = next;
        }
    }
    compactIfCrowded();
}

int32_t ActionManager::findByTag(int tag, const Node* target) const {
    if (!target || target->actionCount_ == 0) return -1;
    int32_t found = -1;
    for (int32_t i = target->firstAction_; i >= 0; i = entries_[size_t(i)].nextOfTarget) {
        const Entry& e = entries_[size_t(i)];
        if (!e.dead && e.action->tag() == tag) found = i;  // chains run newest first
    }
    return found;
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    const int32_t i = findByTag(tag, target);
    if (i < 0) return;
    kill(size_t(i));
    compactIfCrowded();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    const int32_t i = findByTag(tag, target);
    return i < 0 ? nullptr : entries_[size_t(i)].action;
}

size_t ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
    return target ? target->actionCount_ : 0;
}

void ActionManager::pauseTarget(Node* target) {
    if (target) target->actionsPaused_ = true;
}
void ActionManager::resumeTarget(Node* target) {
    if (target) target->actionsPaused_ = false;
}
bool ActionManager::isTargetPaused(const Node* target) const { return target && target->actionsPaused_; }
// The state lives in the node and goes with it.
void ActionManager::forgetTarget(const Node*) {}

void ActionManager::update(double dt) {
    updating_ = true;
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        if (entries_[i].dead || entries_[i].born == frame_) continue;
        if (entries_[i].target->actionsPaused_) continue;
        Action* action = entries_[i].action;
        Node* target = entries_[i].target;
        // The action keeps its target alive while it steps, whatever its call-backs remove.
        RefGuard keepTarget(target);
        RefGuard keepAction(action);
        action->step(dt);
        // entries_ may have grown: index again rather than holding a reference.
        if (!entries_[i].dead && action->isDone()) kill(i);
    }
    updating_ = false;
    compact();
}

// Removals leave their entries for the end of the next update, where one pass drops them
// all, unless they crowd the list.
void ActionManager::compactIfCrowded() {
    if (deadCount_ > 64 && deadCount_ * 2 > entries_.size()) compact();
}

void ActionManager::compact() {
    if (!dirty_ || updating_) return;
    deadCount_ = 0;
    // Compact first, release after: a release can destroy a node whose destructor
    // comes back here to remove its own actions.
    size_t w = 0;
    for (size_t r = 0; r < entries_.size(); ++r) {
        if (entries_[r].dead) {
            graveyard_.push_back(entries_[r].action);
        } else {
            entries_[w++] = entries_[r];
        }
    }
    entries_.resize(w);
    dirty_ = false;
    // The survivors moved: their targets' chains are made again.
    for (const Entry& e : entries_) e.target->firstAction_ = -1;
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        e.nextOfTarget = e.target->firstAction_;
        e.target->firstAction_ = int32_t(i);
    }
    // Released from a list of their own while a spare list, its storage kept, takes in
    // what the releases kill (a node's destructor comes back here).
    std::vector<Action*> dying;
    dying.swap(graveyard_);
    graveyard_.swap(dying_);
    for (Action* a : dying) a->release();
    dying.clear();
    if (dying_.capacity() < dying.capacity()) dying_.swap(dying);
}

size_t ActionManager::actionCount() const {
    size_t n = 0;
    for (const auto& e : entries_) n += e.dead ? 0 : 1;
    return n;
}

void ActionManager::clear() {
    for (size_t i = 0; i < entries_.size(); ++i) kill(i);
    updating_ = false;
    compact();
}

}  // namespace eng
