/*
 * Runs changes to a Node over time: moves, fades, scaling, call-backs, frame animation, and
 * composites that chain, overlap or repeat them. ActionManager starts an action on its target,
 * steps it with the frame time until isDone, then stops it. IntervalAction::step turns elapsed
 * seconds into a fraction t up to 1 and hands it to update, which applies the effect. Composites
 * drive their children through startWithTarget, update and stop, not step, so a child's elapsed_
 * stays 0 and the composite judges when it has ended. A call-back may stop a composite in
 * mid-update, hence the repeated checks of stopped_.
 */
#include "eng/actions.h"

#include <algorithm>
#include <cmath>

#include "eng/node.h"
#include "eng/sprite.h"
#include "eng/sprite_frame.h"

namespace eng {

// --- base ------------------------------------------------------------------------

void Action::startWithTarget(Node* target) {
    target_ = target;
    // Cleared on each start, so a repeat can run the same object again.
    stopped_ = false;
}

// Overrides call this last, because they test stopped_ to do their clean-up only on the first
// stop.
void Action::stop() { stopped_ = true; }

IntervalAction::IntervalAction(double duration) : duration_(std::max(0.0, duration)) {}

void IntervalAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
}

void IntervalAction::step(double dt) {
    elapsed_ += dt;
    // The last step sends exactly 1.0, so the end value is reached even when a frame overshoots:
    // with duration 0.5 and steps of 0.2, t runs 0.4, 0.8, 1.0. A zero duration goes straight to
    // 1.0 without dividing.
    const double t = (duration_ <= 0 || elapsed_ + kActionEpsilon >= duration_) ? 1.0 : elapsed_ / duration_;
    update(t);
}

// The same test as in step(), so an action is done right after the step that sent 1.0.
bool IntervalAction::isDone() const { return elapsed_ + kActionEpsilon >= duration_; }

// --- moves, fades, scales ----------------------------------------------------------

MoveTo* MoveTo::create(double d, Vec2 p) {
    auto* a = new MoveTo(d, p);
    a->autorelease();
    return a;
}

void MoveTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    // Read at the start, not at creation, so a move inside a sequence sets out from where the one
    // before it ended.
    start_ = target->getPosition();
}

void MoveTo::update(double t) {
    const float f = static_cast<float>(t);
    target_->setPosition(start_.x + (end_.x - start_.x) * f, start_.y + (end_.y - start_.y) * f);
}

MoveBy* MoveBy::create(double d, Vec2 delta) {
    auto* a = new MoveBy(d, delta);
    a->autorelease();
    return a;
}

void MoveBy::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    start_ = target->getPosition();
}

void MoveBy::update(double t) {
    const float f = static_cast<float>(t);
    // Computed from the start position each time, so rounding does not add up over frames; other
    // changes to the position during the run are overwritten.
    target_->setPosition(start_.x + delta_.x * f, start_.y + delta_.y * f);
}

FadeIn* FadeIn::create(double d) {
    auto* a = new FadeIn(d);
    a->autorelease();
    return a;
}

// Starts from 0 whatever the node's opacity was. At t = 0.5 the value 127.5 rounds to 128. t has
// to lie within 0 to 1 for the result to fit a byte.
void FadeIn::update(double t) { target_->setOpacity(static_cast<uint8_t>(std::lround(255.0 * t))); }

FadeOut* FadeOut::create(double d) {
    auto* a = new FadeOut(d);
    a->autorelease();
    return a;
}

void FadeOut::update(double t) { target_->setOpacity(static_cast<uint8_t>(std::lround(255.0 * (1.0 - t)))); }

FadeTo* FadeTo::create(double d, unsigned char o) {
    auto* a = new FadeTo(d, o);
    a->autorelease();
    return a;
}

void FadeTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    from_ = target->getOpacity();
}

void FadeTo::update(double t) {
    // Fading from 200 to 100, t = 0.25 gives 175.
    target_->setOpacity(static_cast<uint8_t>(std::lround(from_ + (double(to_) - from_) * t)));
}

ScaleTo* ScaleTo::create(double d, float s) { return create(d, s, s); }

ScaleTo* ScaleTo::create(double d, float sx, float sy) {
    auto* a = new ScaleTo(d, sx, sy);
    a->autorelease();
    return a;
}

void ScaleTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(double t) {
    const float f = static_cast<float>(t);
    target_->setScaleX(startX_ + (endX_ - startX_) * f);
    target_->setScaleY(startY_ + (endY_ - startY_) * f);
}

Blink* Blink::create(double d, unsigned n) {
    auto* a = new Blink(d, n);
    a->autorelease();
    return a;
}

void Blink::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    wasVisible_ = target->isVisible();
}

// Each blink hides the node for the first half of its slice and shows it for the second. With 2
// blinks a slice is 0.5, so t = 0.1 hides, 0.3 shows and 0.6 hides again.
void Blink::update(double t) {
    if (stopped_) return;
    const double slice = 1.0 / blinks_;
    const double m = std::fmod(t, slice);
    target_->setVisible(m > slice / 2);
}

// Puts back the visibility found at the start, whether the blink ran out or was cut short. A
// second stop leaves the node alone.
void Blink::stop() {
    if (target_ && !stopped_) target_->setVisible(wasVisible_);
    IntervalAction::stop();
}

DelayTime* DelayTime::create(double d) {
    auto* a = new DelayTime(d);
    a->autorelease();
    return a;
}

// --- sequence ------------------------------------------------------------------------

static double sumDurations(const ActionList& v) {
    double s = 0;
    for (Action* a : v) s += a->duration();
    return s;
}

Sequence* Sequence::create(std::initializer_list<Action*> actions) {
    auto* s = new Sequence(actions.begin(), actions.size());
    s->autorelease();
    return s;
}

Sequence* Sequence::create(const std::vector<Action*>& actions) {
    auto* s = new Sequence(actions.data(), actions.size());
    s->autorelease();
    return s;
}

// Null entries are skipped. Each child is retained until the destructor, and the duration is
// filled in once all of them are known.
Sequence::Sequence(Action* const* actions, size_t count) : IntervalAction(0) {
    for (size_t i = 0; i < count; ++i) {
        Action* a = actions[i];
        if (!a) continue;
        a->retain();
        actions_.push_back(a);
    }
    duration_ = sumDurations(actions_);
}

Sequence::~Sequence() {
    for (Action* a : actions_) a->release();
}

void Sequence::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    // -1 means no child has been started; advanceTo starts the first one.
    current_ = -1;
    currentStart_ = 0;
}

// Passes seconds straight on instead of a fraction; update() converts back when the sequence is
// itself a child.
void Sequence::step(double dt) {
    elapsed_ += dt;
    advanceTo(elapsed_);
}

void Sequence::update(double t) { advanceTo(t * duration_); }

// Brings the sequence to the given time since its start, finishing as many children as that
// covers. With children of 1, 0 and 2 seconds and time 1.5, the first two get update(1.0) and
// stop, and the third is started and gets (1.5 - 1) / 2 = 0.25.
void Sequence::advanceTo(double time) {
    const int n = static_cast<int>(actions_.size());
    // A child's call-back may drop the last outside reference to this sequence while the loop
    // still uses it.
    RefGuard keep(this);
    while (!stopped_ && current_ < n) {
        if (current_ < 0) {
            current_ = 0;
            // With no children, current_ = 0 already makes isDone() true.
            if (n == 0) return;
            actions_[0]->startWithTarget(target_);
        }
        Action* a = actions_[static_cast<size_t>(current_)];
        const double start = currentStart_;
        const double d = a->duration();
        if (d > 0 && time + kActionEpsilon < start + d) {
            a->update((time - start) / d);
            return;
        }
        a->update(1.0);
        // If the child's call-back stopped the sequence, stop() has already stopped this child;
        // going on would start the next one.
        if (stopped_) return;
        a->stop();
        ++current_;
        // Advance by the child's length, not to the current time, so the next child receives the
        // overshoot.
        currentStart_ += d;
        if (current_ < n) actions_[static_cast<size_t>(current_)]->startWithTarget(target_);
    }
}

bool Sequence::isDone() const { return current_ >= static_cast<int>(actions_.size()); }

void Sequence::stop() {
    // Only the current child needs stopping: earlier ones were stopped as they ended, later ones
    // have not started.
    if (!stopped_ && current_ >= 0 && current_ < static_cast<int>(actions_.size())) {
        actions_[static_cast<size_t>(current_)]->stop();
    }
    IntervalAction::stop();
}

// --- spawn ---------------------------------------------------------------------------

Spawn* Spawn::create(std::initializer_list<Action*> actions) {
    auto* s = new Spawn(actions.begin(), actions.size());
    s->autorelease();
    return s;
}

Spawn::Spawn(Action* const* actions, size_t count) : IntervalAction(0) {
    for (size_t i = 0; i < count; ++i) {
        Action* a = actions[i];
        if (!a) continue;
        a->retain();
        actions_.push_back(a);
        // Lasts as long as its longest child.
        duration_ = std::max(duration_, a->duration());
    }
}

Spawn::~Spawn() {
    for (Action* a : actions_) a->release();
}

void Spawn::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    started_ = true;
    finished_ = 0;
    // The first 64 children have their finished flags in the bits of finished_, the rest use one
    // byte each here.
    if (actions_.size() > 64) finishedMore_.assign(actions_.size() - 64, 0);
    for (Action* a : actions_) a->startWithTarget(target);
}

// Each child runs on its own length: with children of 0.5 and 2 seconds, t = 0.5 is time 1, so the
// first gets 1.0 and is stopped, and the second gets 0.5. Finished children are skipped from then
// on.
void Spawn::update(double t) {
    const double time = t * duration_;
    RefGuard keep(this);
    for (size_t i = 0; i < actions_.size() && !stopped_; ++i) {
        if (finished(i)) continue;
        const double d = actions_[i]->duration();
        if (d > 0 && time + kActionEpsilon < d) {
            actions_[i]->update(time / d);
        } else {
            actions_[i]->update(1.0);
            // The stop() that set this has already stopped child i, which was not yet marked as
            // finished.
            if (stopped_) return;
            actions_[i]->stop();
            if (i < 64)
                finished_ |= uint64_t(1) << i;
            else
                finishedMore_[i - 64] = 1;
        }
    }
}

void Spawn::stop() {
    if (!stopped_ && started_) {
        for (size_t i = 0; i < actions_.size(); ++i) {
            if (!finished(i)) actions_[i]->stop();
        }
    }
    IntervalAction::stop();
}

// --- repeats -------------------------------------------------------------------------

Repeat* Repeat::create(Action* action, unsigned times) {
    auto* r = new Repeat(action, times);
    r->autorelease();
    return r;
}

Repeat::Repeat(Action* a, unsigned times) : IntervalAction(a ? a->duration() * times : 0), inner_(a), times_(times) {
    if (inner_) inner_->retain();
}

Repeat::~Repeat() {
    if (inner_) inner_->release();
}

void Repeat::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    done_ = 0;
    innerRunning_ = false;
}

// With a 1-second body run 3 times, t = 0.5 is time 1.5: round one is completed and round two gets
// 0.5. A long frame can complete several rounds, and an instant body runs all its rounds in one
// call.
void Repeat::update(double t) {
    if (!inner_) return;
    const double d = inner_->duration();
    const double time = t * duration_;
    RefGuard keep(this);
    while (!stopped_ && done_ < times_) {
        if (!innerRunning_) {
            // Starting afresh each round makes the body read its start values again, so a MoveBy
            // carries on from where the last round left the node.
            inner_->startWithTarget(target_);
            innerRunning_ = true;
        }
        const double start = d * done_;
        if (d > 0 && time + kActionEpsilon < start + d) {
            inner_->update((time - start) / d);
            return;
        }
        inner_->update(1.0);
        if (stopped_) return;
        inner_->stop();
        innerRunning_ = false;
        ++done_;
    }
}

// Counts completed rounds rather than time, so the last round has had its update(1.0) and stop.
bool Repeat::isDone() const { return done_ >= times_; }

void Repeat::stop() {
    if (!stopped_ && innerRunning_ && inner_) inner_->stop();
    IntervalAction::stop();
}

RepeatForever* RepeatForever::create(Action* action) {
    auto* r = new RepeatForever(action);
    r->autorelease();
    return r;
}

RepeatForever::RepeatForever(Action* a) : inner_(a) {
    if (inner_) inner_->retain();
}

RepeatForever::~RepeatForever() {
    if (inner_) inner_->release();
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    innerElapsed_ = 0;
    if (inner_) inner_->startWithTarget(target);
}

void RepeatForever::step(double dt) {
    if (!inner_) return;
    const double d = inner_->duration();
    RefGuard keep(this);
    if (d <= 0) {
        // An instant body runs once a frame rather than looping for ever within one.
        inner_->update(1.0);
        if (stopped_) return;
        inner_->stop();
        inner_->startWithTarget(target_);
        return;
    }
    // With a 1-second body at 0.9 and a frame of 1.3, the total 2.2 completes two rounds and the
    // third gets 0.2. Subtracting d instead of resetting to 0 keeps the rhythm from drifting.
    innerElapsed_ += dt;
    while (!stopped_ && innerElapsed_ + kActionEpsilon >= d) {
        inner_->update(1.0);
        if (stopped_) return;
        inner_->stop();
        innerElapsed_ -= d;
        inner_->startWithTarget(target_);
    }
    // The epsilon can end a round slightly early and leave innerElapsed_ just below 0.
    if (!stopped_) inner_->update(std::max(0.0, innerElapsed_) / d);
}

void RepeatForever::stop() {
    if (!stopped_ && inner_) inner_->stop();
    Action::stop();
}

// --- instants --------------------------------------------------------------------------

void InstantAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    done_ = false;
}

void InstantAction::step(double) { update(1.0); }

void InstantAction::update(double) {
    if (done_ || stopped_) return;
    // Set before execute(), so a call-back that leads back here does not run it twice.
    // startWithTarget clears it, which lets a repeat fire it again each round.
    done_ = true;
    execute();
}

CallFunc* CallFunc::create(std::function<void()> fn) {
    auto* a = new CallFunc(std::move(fn));
    a->autorelease();
    return a;
}

void CallFunc::execute() {
    // fn_ is part of the action, which must outlive the call; ActionManager::update and the
    // composites' guards hold it meanwhile. An empty function does nothing.
    if (fn_) fn_();
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> fn) {
    auto* a = new CallFuncN(std::move(fn));
    a->autorelease();
    return a;
}

void CallFuncN::execute() {
    if (fn_) fn_(target_);
}

CallFuncO* CallFuncO::create(std::function<void(Ref*)> fn, Ref* object) {
    auto* a = new CallFuncO(std::move(fn), object);
    a->autorelease();
    return a;
}

CallFuncO::CallFuncO(std::function<void(Ref*)> fn, Ref* object) : fn_(std::move(fn)), object_(object) {
    // The object stays alive as long as the action does, even if the call never takes place.
    if (object_) object_->retain();
}

CallFuncO::~CallFuncO() {
    if (object_) object_->release();
}

void CallFuncO::execute() {
    if (fn_) fn_(object_);
}

// --- animate ---------------------------------------------------------------------------

Animate* Animate::create(Animation* animation) {
    auto* a = new Animate(animation);
    a->autorelease();
    return a;
}

Animate::Animate(Animation* a) : IntervalAction(a ? a->duration() : 0), animation_(a) {
    if (animation_) animation_->retain();
}

Animate::~Animate() {
    if (animation_) animation_->release();
}

void Animate::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    // No frame matches -1, so the first update of a run sets one.
    shown_ = -1;
}

void Animate::update(double t) {
    if (!animation_ || animation_->frames().empty()) return;
    auto* sprite = dynamic_cast<Sprite*>(target_);
    // On a target that is not a Sprite the action just lets its time pass.
    if (!sprite) return;
    const auto& frames = animation_->frames();
    const size_t perLoop = frames.size();
    const size_t total = perLoop * animation_->loops();
    // With 4 frames and 2 loops, t = 0.6 gives 4.8, so index 4, which is frame 0 of the second
    // loop. t = 1 gives 8, held at 7, so the run ends on the last frame. The small addition keeps
    // a t just short of a frame boundary from showing the previous frame.
    size_t index = static_cast<size_t>(t * double(total) + 1e-6);
    if (index >= total) index = total - 1;
    index %= perLoop;
    if (static_cast<int>(index) == shown_) return;
    shown_ = static_cast<int>(index);
    sprite->setDisplayFrame(frames[index]);
}

}  // namespace eng
