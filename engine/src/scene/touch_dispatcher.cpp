/*
 * Turns touch ids and view positions into Touch objects that last from begin to end or cancel, and
 * hands them to registered handlers in priority order. Targeted handlers go first, one touch at a
 * time: returning true at begin claims the touch, and later phases reach just the owners that
 * claimed it. What no swallowing handler took then goes to the all-touches handlers as a group.
 * Adding or removing handlers during a dispatch does not shift the entry list: additions wait in a
 * pending list, removals set a dead flag, and compact() applies both afterwards.
 */
#include "eng/touch_dispatcher.h"

#include <algorithm>

#include "eng/director.h"
#include "eng/touch.h"

namespace eng {

Vec2 Touch::getLocationInView() const { return Director::get()->convertDesignToView(location_); }

TouchDispatcher::TouchDispatcher() {
    // Starting room, not limits: beyond these counts the vectors simply grow.
    entries_.reserve(64);
    pending_.reserve(16);
    claims_.reserve(16);
    touches_.reserve(10);
    set_.reserve(10);
    scratch_.reserve(10);
}

TouchDispatcher::~TouchDispatcher() { clear(); }

void TouchDispatcher::clear() {
    for (Touch* t : touches_) t->release();
    touches_.clear();
    entries_.clear();
    pending_.clear();
    claims_.clear();
}

void TouchDispatcher::insert(const Entry& e) {
    // Lower priority first; among equal priorities the newest first.
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& x) {
        // With (priority, order) entries (-1,3), (0,2), (0,1), a new (0,4) stops at (0,2) and
        // lands between it and (-1,3).
        return x.priority > e.priority || (x.priority == e.priority && x.order < e.order);
    });
    entries_.insert(it, e);
}

void TouchDispatcher::addTargetedHandler(Ref* owner, TargetedTouchHandler* handler, int priority, bool swallows) {
    if (!owner || !handler) return;
    // The order number is taken at registration, so an entry that waits in the pending list still
    // ranks by when it was added.
    Entry e{owner, handler, true, priority, ++order_, swallows, false};
    if (dispatching_)
        pending_.push_back(e);
    else
        insert(e);
}

void TouchDispatcher::addAllTouchesHandler(Ref* owner, AllTouchesHandler* handler, int priority) {
    if (!owner || !handler) return;
    Entry e{owner, handler, false, priority, ++order_, false, false};
    if (dispatching_)
        pending_.push_back(e);
    else
        insert(e);
}

void TouchDispatcher::removeHandlersOf(const Ref* owner) {
    for (auto& e : entries_) {
        if (e.owner == owner && !e.dead) {
            e.dead = true;
            dirty_ = true;
        }
    }
    // Pending entries can be erased even in mid-dispatch, because the dispatch loops walk entries_
    // alone.
    pending_.erase(
        std::remove_if(pending_.begin(), pending_.end(), [owner](const Entry& e) { return e.owner == owner; }),
        pending_.end());
    // A claim left behind would pass the rest of a touch to a handler added later for the same
    // owner.
    claims_.erase(std::remove_if(claims_.begin(), claims_.end(), [owner](const Claim& c) { return c.owner == owner; }),
                  claims_.end());
    if (!dispatching_) compact();
}

bool TouchDispatcher::hasHandlersOf(const Ref* owner) const {
    for (const auto& e : entries_) {
        if (e.owner == owner && !e.dead) return true;
    }
    for (const auto& e : pending_) {
        if (e.owner == owner) return true;
    }
    return false;
}

size_t TouchDispatcher::handlerCount() const {
    // Pending handlers count already; dead ones no longer do, though they may still sit in
    // entries_.
    size_t n = pending_.size();
    for (const auto& e : entries_) n += e.dead ? 0 : 1;
    return n;
}

void TouchDispatcher::compact() {
    if (dirty_) {
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.dead; }),
                       entries_.end());
        dirty_ = false;
    }
    for (const Entry& e : pending_) insert(e);
    pending_.clear();
}

Touch* TouchDispatcher::findTouch(int id) const {
    for (Touch* t : touches_) {
        if (t->getId() == id) return t;
    }
    return nullptr;
}

bool TouchDispatcher::claimed(int touchId, const Ref* owner) const {
    for (const auto& c : claims_) {
        if (c.touchId == touchId && c.owner == owner) return true;
    }
    return false;
}

void TouchDispatcher::dropTouch(Touch* t) {
    // Claims are matched by id, so they must go with the touch: a later finger with the same id
    // would otherwise inherit them.
    const int id = t->getId();
    claims_.erase(std::remove_if(claims_.begin(), claims_.end(), [id](const Claim& c) { return c.touchId == id; }),
                  claims_.end());
    touches_.erase(std::remove(touches_.begin(), touches_.end(), t), touches_.end());
    t->release();
}

void TouchDispatcher::touchesBegan(const std::vector<int>& ids, const std::vector<Vec2>& px) {
    dispatch(Phase::Began, ids, px);
}
void TouchDispatcher::touchesMoved(const std::vector<int>& ids, const std::vector<Vec2>& px) {
    dispatch(Phase::Moved, ids, px);
}
void TouchDispatcher::touchesEnded(const std::vector<int>& ids, const std::vector<Vec2>& px) {
    dispatch(Phase::Ended, ids, px);
}
void TouchDispatcher::touchesCancelled(const std::vector<int>& ids, const std::vector<Vec2>& px) {
    dispatch(Phase::Cancelled, ids, px);
}

void TouchDispatcher::dispatch(Phase phase, const std::vector<int>& ids, const std::vector<Vec2>& px) {
    // Handlers do not feed touches back in; a nested delivery would reuse the working sets.
    if (dispatching_) return;
    Director* d = Director::get();
    set_.clear();
    // Ids without a position, or positions without an id, are ignored.
    const size_t n = std::min(ids.size(), px.size());
    for (size_t k = 0; k < n; ++k) {
        const Vec2 pt = d->convertViewToDesign(px[k]);
        Touch* t = findTouch(ids[k]);
        if (phase == Phase::Began) {
            // A begin for a finger we think is down: the host lost its end, start afresh.
            if (t) dropTouch(t);
            t = new Touch(ids[k], pt);
            touches_.push_back(t);
        } else {
            if (!t) continue;
            t->moveTo(pt);
        }
        // An id repeated in a move finds the same Touch, which takes the later position but is
        // delivered once.
        if (std::find(set_.begin(), set_.end(), t) == set_.end()) set_.push_back(t);
    }
    if (set_.empty()) return;

    // Keep the touches alive across handlers that might clear the dispatcher.
    for (Touch* t : set_) t->retain();
    ++dispatching_;

    // Targeted handlers.
    scratch_.assign(set_.begin(), set_.end());
    // Stops early once swallowing handlers have taken every touch.
    for (size_t i = 0; i < entries_.size() && !scratch_.empty(); ++i) {
        if (!entries_[i].targeted || entries_[i].dead) continue;
        const Entry e = entries_[i];
        RefGuard keep(e.owner);
        // The targeted flag tells which interface the pointer was stored as, so it has to be
        // checked before this cast.
        auto* h = static_cast<TargetedTouchHandler*>(e.handler);
        for (size_t k = 0; k < scratch_.size();) {
            if (entries_[i].dead) break;
            Touch* t = scratch_[k];
            bool swallowHere = false;
            if (phase == Phase::Began) {
                // The callback may remove its own owner, which erases that owner's claims; the
                // second check keeps a new one from being recorded after that.
                if (h->onTouchBegan(t) && !entries_[i].dead) {
                    claims_.push_back({t->getId(), e.owner});
                    if (e.swallows) {
                        // Set at begin and read again in later phases, so a swallowed touch stays
                        // hidden from all-touches handlers until it ends.
                        t->setSwallowed();
                        swallowHere = true;
                    }
                }
            } else if (claimed(t->getId(), e.owner)) {
                if (phase == Phase::Moved)
                    h->onTouchMoved(t);
                else if (phase == Phase::Ended)
                    h->onTouchEnded(t);
                else
                    h->onTouchCancelled(t);
                swallowHere = e.swallows;
            }
            if (swallowHere) {
                // The next touch slides into slot k, so k stays: taking B from A, B, C at k = 1
                // leaves C there.
                scratch_.erase(scratch_.begin() + static_cast<long>(k));
            } else {
                ++k;
            }
        }
    }

    // All-touches handlers get what no swallowing handler took.
    scratch_.clear();
    for (Touch* t : set_) {
        if (!t->isSwallowed()) scratch_.push_back(t);
    }
    if (!scratch_.empty()) {
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].targeted || entries_[i].dead) continue;
            const Entry e = entries_[i];
            RefGuard keep(e.owner);
            auto* h = static_cast<AllTouchesHandler*>(e.handler);
            switch (phase) {
                case Phase::Began: h->onTouchesBegan(scratch_); break;
                case Phase::Moved: h->onTouchesMoved(scratch_); break;
                case Phase::Ended: h->onTouchesEnded(scratch_); break;
                case Phase::Cancelled: h->onTouchesCancelled(scratch_); break;
            }
        }
    }

    --dispatching_;
    if (phase == Phase::Ended || phase == Phase::Cancelled) {
        for (Touch* t : set_) {
            // A handler may have cleared the dispatcher, which already gave up its reference;
            // dropping the touch again would release it twice.
            if (std::find(touches_.begin(), touches_.end(), t) != touches_.end()) dropTouch(t);
        }
    }
    // Gives back the references taken before the handlers ran, and comes last because the loop
    // above still uses the touches.
    for (Touch* t : set_) t->release();
    set_.clear();
    if (!dispatching_) compact();
}

}  // namespace eng
