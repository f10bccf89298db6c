#pragma once
// The concrete actions: moves, fades, scales, blinks, delays, call-backs and their combinations.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "eng/action.h"
#include "eng/geometry.h"
#include "eng/inline_list.h"

namespace eng {

class Animation;
class SpriteFrame;

class MoveTo : public IntervalAction {
public:
    static MoveTo* create(double duration, Vec2 position);
    void startWithTarget(Node* target) override;
    void update(double t) override;

protected:
    MoveTo(double d, Vec2 p) : IntervalAction(d), end_(p) {}
    Vec2 start_, end_;
};

class MoveBy : public IntervalAction {
public:
    static MoveBy* create(double duration, Vec2 delta);
    void startWithTarget(Node* target) override;
    void update(double t) override;

private:
    MoveBy(double d, Vec2 delta) : IntervalAction(d), delta_(delta) {}
    Vec2 start_, delta_;
};

// Opacity from 0 to 255, whatever it was.
class FadeIn : public IntervalAction {
public:
    static FadeIn* create(double duration);
    void update(double t) override;

private:
    using IntervalAction::IntervalAction;
};

// Opacity from 255 to 0, whatever it was.
class FadeOut : public IntervalAction {
public:
    static FadeOut* create(double duration);
    void update(double t) override;

private:
    using IntervalAction::IntervalAction;
};

// Opacity from its value at the start to the given one.
class FadeTo : public IntervalAction {
public:
    static FadeTo* create(double duration, unsigned char opacity);
    void startWithTarget(Node* target) override;
    void update(double t) override;

private:
    FadeTo(double d, unsigned char o) : IntervalAction(d), to_(o) {}
    unsigned char from_ = 255, to_;
};

class ScaleTo : public IntervalAction {
public:
    static ScaleTo* create(double duration, float scale);
    static ScaleTo* create(double duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(double t) override;

private:
    ScaleTo(double d, float sx, float sy) : IntervalAction(d), endX_(sx), endY_(sy) {}
    float startX_ = 1, startY_ = 1, endX_, endY_;
};

// Toggles visibility `blinks` times over the duration; the node is left visible as it
// was at the start when the blink ends or is stopped.
class Blink : public IntervalAction {
public:
    static Blink* create(double duration, unsigned blinks);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    void stop() override;

private:
    Blink(double d, unsigned n) : IntervalAction(d), blinks_(n ? n : 1) {}
    unsigned blinks_;
    bool wasVisible_ = true;
};

class DelayTime : public IntervalAction {
public:
    static DelayTime* create(double duration);

private:
    using IntervalAction::IntervalAction;
};

// The actions a composite holds: up to four in place, more on the heap.
using ActionList = InlineList<Action*, 4>;

// Runs its actions one after the other; instant ones run at the step that reaches them.
class Sequence : public IntervalAction {
public:
    static Sequence* create(std::initializer_list<Action*> actions);
    static Sequence* create(const std::vector<Action*>& actions);
    ~Sequence() override;
    void startWithTarget(Node* target) override;
    void step(double dt) override;
    void update(double t) override;
    void stop() override;
    bool isDone() const override;

private:
    Sequence(Action* const* actions, size_t count);
    void advanceTo(double time);
    ActionList actions_;
    double currentStart_ = 0;  // when the current action began, in the sequence's time
    int current_ = -1;
};

// Runs its actions together; lasts as long as the longest.
class Spawn : public IntervalAction {
public:
    static Spawn* create(std::initializer_list<Action*> actions);
    ~Spawn() override;
    void startWithTarget(Node* target) override;
    void update(double t) override;
    void stop() override;

private:
    Spawn(Action* const* actions, size_t count);
    bool finished(size_t i) const { return i < 64 ? (finished_ >> i & 1) != 0 : finishedMore_[i - 64] != 0; }
    ActionList actions_;
    bool started_ = false;
    uint64_t finished_ = 0;              // the first 64 actions
    std::vector<uint8_t> finishedMore_;  // any beyond
};

// Runs its action `times` times in a row.
class Repeat : public IntervalAction {
public:
    static Repeat* create(Action* action, unsigned times);
    ~Repeat() override;
    void startWithTarget(Node* target) override;
    void update(double t) override;
    void stop() override;
    bool isDone() const override;

private:
    Repeat(Action* a, unsigned times);
    Action* inner_;
    unsigned times_;
    unsigned done_ = 0;
    bool innerRunning_ = false;
};

class RepeatForever : public Action {
public:
    static RepeatForever* create(Action* action);
    ~RepeatForever() override;
    void startWithTarget(Node* target) override;
    void step(double dt) override;
    void stop() override;
    bool isDone() const override { return false; }

private:
    explicit RepeatForever(Action* a);
    Action* inner_;
    double innerElapsed_ = 0;
};

// Instant actions: they do their work at their first step, or when a sequence reaches them.
class InstantAction : public Action {
public:
    void startWithTarget(Node* target) override;
    void step(double dt) override;
    bool isDone() const override { return done_; }
    void update(double t) override;

protected:
    virtual void execute() = 0;
    bool done_ = false;
};

class CallFunc : public InstantAction {
public:
    static CallFunc* create(std::function<void()> fn);

protected:
    explicit CallFunc(std::function<void()> fn) : fn_(std::move(fn)) {}
    void execute() override;
    std::function<void()> fn_;
};

// Calls back with the node the action runs on.
class CallFuncN : public InstantAction {
public:
    static CallFuncN* create(std::function<void(Node*)> fn);

protected:
    explicit CallFuncN(std::function<void(Node*)> fn) : fn_(std::move(fn)) {}
    void execute() override;
    std::function<void(Node*)> fn_;
};

// Calls back with an object the caller chose; the action keeps it alive until it is gone.
class CallFuncO : public InstantAction {
public:
    static CallFuncO* create(std::function<void(Ref*)> fn, Ref* object);
    ~CallFuncO() override;

protected:
    CallFuncO(std::function<void(Ref*)> fn, Ref* object);
    void execute() override;
    std::function<void(Ref*)> fn_;
    Ref* object_;
};

// Shows the frames of an animation one after another on a sprite.
class Animate : public IntervalAction {
public:
    static Animate* create(Animation* animation);
    ~Animate() override;
    void startWithTarget(Node* target) override;
    void update(double t) override;
    Animation* animation() const { return animation_; }

private:
    explicit Animate(Animation* a);
    Animation* animation_;
    int shown_ = -1;
};

}  // namespace eng
