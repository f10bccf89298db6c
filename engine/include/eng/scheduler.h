#pragma once
// Per-target timed calls, run once per frame in the order they were scheduled.
//
// Timing: interval 0 runs every frame; a repeat count of n runs n + 1 times;
// a delay comes before the first run. A call scheduled during a frame starts
// counting on the next frame, so "every 1.0 s" first runs 60 frames later.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "eng/ref.h"

namespace eng {

constexpr unsigned kRepeatForever = 0xFFFFFFFEu;
using ScheduleFn = std::function<void(float dt)>;

class Scheduler {
public:
    Scheduler();
    ~Scheduler();

    // Scheduling a key already scheduled on the target keeps one schedule and takes the new interval.
    void schedule(Ref* target, std::string_view key, ScheduleFn fn, double interval, unsigned repeat = kRepeatForever,
                  double delay = 0);
    void unschedule(Ref* target, std::string_view key);
    void unscheduleAll(Ref* target);
    bool isScheduled(const Ref* target, std::string_view key) const;

    void pauseTarget(Ref* target);
    void resumeTarget(Ref* target);
    bool isTargetPaused(const Ref* target) const;
    // Forget a target's pause state; called when the target is destroyed.
    void forgetTarget(const Ref* target);

    // Marks the start of a frame step; calls scheduled from here on wait for the next frame.
    void beginFrame() { ++frame_; }
    void update(double dt);
    size_t timerCount() const;
    void clear();

private:
    struct Timer;
    void compact();
    Timer* find(const Ref* target, std::string_view key) const;

    std::vector<std::unique_ptr<Timer>> timers_;
    std::unordered_map<const Ref*, bool> paused_;
    unsigned long long frame_ = 0;
    bool updating_ = false;
    bool dirty_ = false;
};

}  // namespace eng
