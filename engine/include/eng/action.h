#pragma once
// Timed actions run on a node by the action manager, once per frame step.
//
// An action started during a frame takes its first step on the next frame;
// an action of d seconds has finished after the step at which d seconds have passed.
#include "eng/ref.h"

namespace eng {

class Node;

class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    virtual void startWithTarget(Node* target);
    // Called when the action finishes or is removed; restores anything it must.
    virtual void stop();
    // Advances by dt seconds.
    virtual void step(double dt) = 0;
    virtual bool isDone() const = 0;
    // t runs from 0 to 1 over the action's duration.
    virtual void update(double t) {}
    virtual double duration() const { return 0; }

    Node* target() const { return target_; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // True once stop() ran: composite actions stop stepping their children then.
    bool stopped() const { return stopped_; }

protected:
    Node* target_ = nullptr;
    int tag_ = kInvalidTag;
    bool stopped_ = false;
};

// An action with a duration, driven by elapsed time.
class IntervalAction : public Action {
public:
    void startWithTarget(Node* target) override;
    void step(double dt) override;
    bool isDone() const override;
    double duration() const override { return duration_; }
    double elapsed() const { return elapsed_; }

protected:
    explicit IntervalAction(double duration);
    double duration_;
    double elapsed_ = 0;
};

// Game time is a sum of fixed steps; this tolerance makes twelve steps of 1/60 s reach 0.2 s.
constexpr double kActionEpsilon = 1e-7;

}  // namespace eng
