#include "eng/action_manager.h"

#include <algorithm>

#include "eng/action.h"
#include "eng/node.h"

namespace eng {

ActionManager::ActionManager() {
    entries_.reserve(512);
    graveyard_.reserve(512);
}

ActionManager::~ActionManager() { clear(); }

void ActionManager::addAction(Action* action, Node* target) {
    if (!action || !target) return;
    action->retain();
    entries_.push_back({action, target, frame_, false});
    action->startWithTarget(target);
}

void ActionManager::kill(Entry& e) {
    if (e.dead) return;
    e.dead = true;
    dirty_ = true;
    // stop() may run game code (a blink restoring visibility does not, but be safe):
    // the entry is already dead, so nothing steps it again.
    e.action->stop();
}

void ActionManager::removeAction(Action* action) {
    for (auto& e : entries_) {
        if (e.action == action && !e.dead) kill(e);
    }
    compact();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].target == target && !entries_[i].dead) kill(entries_[i]);
    }
    compact();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    for (auto& e : entries_) {
        if (e.target == target && !e.dead && e.action->tag() == tag) {
            kill(e);
            break;
        }
    }
    compact();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    for (const auto& e : entries_) {
        if (e.target == target && !e.dead && e.action->tag() == tag) return e.action;
    }
    return nullptr;
}

size_t ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
    size_t n = 0;
    for (const auto& e : entries_) n += (e.target == target && !e.dead) ? 1 : 0;
    return n;
}

void ActionManager::pauseTarget(Node* target) { paused_.insert(target); }
void ActionManager::resumeTarget(Node* target) { paused_.erase(target); }
bool ActionManager::isTargetPaused(const Node* target) const { return paused_.count(target) != 0; }
void ActionManager::forgetTarget(const Node* target) { paused_.erase(target); }

void ActionManager::update(double dt) {
    updating_ = true;
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        if (entries_[i].dead || entries_[i].born == frame_) continue;
        if (!paused_.empty() && paused_.count(entries_[i].target)) continue;
        Action* action = entries_[i].action;
        Node* target = entries_[i].target;
        // The action keeps its target alive while it steps, whatever its call-backs remove.
        RefGuard keepTarget(target);
        RefGuard keepAction(action);
        action->step(dt);
        // entries_ may have grown: index again rather than holding a reference.
        if (!entries_[i].dead && action->isDone()) kill(entries_[i]);
    }
    updating_ = false;
    compact();
}

void ActionManager::compact() {
    if (!dirty_ || updating_) return;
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
    std::vector<Action*> dying;
    dying.swap(graveyard_);
    for (Action* a : dying) a->release();
    dying.clear();
    if (graveyard_.empty()) graveyard_.swap(dying);
}

size_t ActionManager::actionCount() const {
    size_t n = 0;
    for (const auto& e : entries_) n += e.dead ? 0 : 1;
    return n;
}

void ActionManager::clear() {
    for (auto& e : entries_) kill(e);
    updating_ = false;
    compact();
    paused_.clear();
}

}  // namespace eng
