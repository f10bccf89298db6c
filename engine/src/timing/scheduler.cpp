/*
 * Keeps a list of timed callbacks, each identified by target and key, and runs the due ones from
 * update(). Removal only marks a timer dead; compact() later moves it to a spare pool, from which
 * schedule() takes timers before allocating new ones. While update() runs, compaction is held
 * back, so callbacks can schedule and unschedule without shifting the entries being walked.
 * Pausing is stored per target, apart from the timers.
 */
#include "eng/scheduler.h"

#include <algorithm>

namespace eng {

namespace {
// Game time is a sum of fixed steps; the tolerance keeps sixty steps of 1/60 s equal to one second.
constexpr double kTimeEpsilon = 1e-7;
}  // namespace

struct Scheduler::Timer {
    Ref* target = nullptr;
    std::string key;
    ScheduleFn fn;
    double interval = 0;
    double delay = 0;
    double elapsed = 0;
    // Counts the runs after the first: 0 fires once, 2 fires three times.
    unsigned repeat = kRepeatForever;
    unsigned runs = 0;
    bool useDelay = false;
    bool dead = false;
    unsigned long long born = 0;  // frame step during which it was scheduled
};

Scheduler::Scheduler() {
    timers_.reserve(256);
    spare_.reserve(256);
    paused_.reserve(256);
}
Scheduler::~Scheduler() = default;

Scheduler::Timer* Scheduler::find(const Ref* target, std::string_view key) const {
    for (const auto& t : timers_) {
        if (!t->dead && t->target == target && t->key == key) return t.get();
    }
    return nullptr;
}

void Scheduler::schedule(Ref* target, std::string_view key, ScheduleFn fn, double interval, unsigned repeat,
                         double delay) {
    if (!target || !fn) return;
    // A live timer with this key only takes the new interval; its callback, repeat count, delay
    // and elapsed time stay. Dead ones are not found, so a callback that unschedules itself and
    // schedules the same key again gets a second timer.
    if (Timer* existing = find(target, key)) {
        existing->interval = std::max(0.0, interval);
        return;
    }
    std::unique_ptr<Timer> t;
    if (spare_.empty()) {
        t = std::make_unique<Timer>();
    } else {
        t = std::move(spare_.back());
        spare_.pop_back();
        t->elapsed = 0;
        t->runs = 0;
        t->dead = false;
    }
    t->target = target;
    t->key.assign(key.data(), key.size());
    t->fn = std::move(fn);
    t->interval = std::max(0.0, interval);
    t->delay = std::max(0.0, delay);
    t->useDelay = delay > 0;
    t->repeat = repeat;
    t->born = frame_;
    timers_.push_back(std::move(t));
}

void Scheduler::unschedule(Ref* target, std::string_view key) {
    if (Timer* t = find(target, key)) {
        t->dead = true;
        dirty_ = true;
    }
    if (!updating_) compact();
}

void Scheduler::unscheduleAll(Ref* target) {
    for (auto& t : timers_) {
        if (t->target == target && !t->dead) {
            t->dead = true;
            dirty_ = true;
        }
    }
    if (!updating_) compact();
}

bool Scheduler::isScheduled(const Ref* target, std::string_view key) const { return find(target, key) != nullptr; }

// Keeps paused_ sorted by address and free of duplicates, which the binary searches rely on. The
// target needs no timers yet: ones scheduled later are held too.
void Scheduler::pauseTarget(Ref* target) {
    auto it = std::lower_bound(paused_.begin(), paused_.end(), static_cast<const Ref*>(target));
    if (it == paused_.end() || *it != target) paused_.insert(it, target);
}

void Scheduler::resumeTarget(Ref* target) { forgetTarget(target); }

bool Scheduler::isTargetPaused(const Ref* target) const {
    return !paused_.empty() && std::binary_search(paused_.begin(), paused_.end(), target);
}

void Scheduler::forgetTarget(const Ref* target) {
    auto it = std::lower_bound(paused_.begin(), paused_.end(), target);
    if (it != paused_.end() && *it == target) paused_.erase(it);
}

void Scheduler::update(double dt) {
    updating_ = true;
    // Timers added by callbacks land past this count and wait for a later update.
    const size_t count = timers_.size();
    for (size_t i = 0; i < count; ++i) {
        Timer* t = timers_[i].get();
        if (t->dead) continue;
        if (t->born == frame_) continue;
        if (isTargetPaused(t->target)) continue;
        t->elapsed += dt;
        bool fire = false;
        // The delay replaces the first interval: with delay 2 and interval 0.5, calls come at
        // about 2, 2.5 and 3 seconds.
        if (t->useDelay) {
            if (t->elapsed + kTimeEpsilon >= t->delay) {
                fire = true;
                t->useDelay = false;
            }
        } else if (t->elapsed + kTimeEpsilon >= t->interval) {
            fire = true;
        }
        if (!fire) continue;
        const float passed = static_cast<float>(t->elapsed);
        // Overshoot is handed to the callback, not carried over: a 1 s timer firing at 1.05 s
        // counts from 0 again.
        t->elapsed = 0;
        ++t->runs;
        const bool last = t->repeat != kRepeatForever && t->runs > t->repeat;
        if (last) {
            t->dead = true;
            dirty_ = true;
        }
        RefGuard keep(t->target);
        // The call may unschedule or reschedule itself; the timer object stays valid until compaction.
        t->fn(passed);
    }
    updating_ = false;
    compact();
}

void Scheduler::compact() {
    if (!dirty_ || updating_) return;
    const size_t fresh = spare_.size();
    size_t w = 0;
    for (size_t r = 0; r < timers_.size(); ++r) {
        if (timers_[r]->dead) {
            spare_.push_back(std::move(timers_[r]));  // kept for the next schedule
        } else {
            // Survivors slide down in their old order, so timers keep firing in the order they
            // were scheduled.
            if (w != r) timers_[w] = std::move(timers_[r]);
            ++w;
        }
    }
    timers_.resize(w);
    dirty_ = false;
    // What the calls hold goes last: letting go of it may come back here.
    for (size_t i = fresh; i < spare_.size(); ++i) spare_[i]->fn = nullptr;
}

// Skips dead timers, which stay in the list until compaction.
size_t Scheduler::timerCount() const {
    size_t n = 0;
    for (const auto& t : timers_) n += t->dead ? 0 : 1;
    return n;
}

void Scheduler::clear() {
    timers_.clear();
    paused_.clear();
    dirty_ = false;
}

}  // namespace eng
