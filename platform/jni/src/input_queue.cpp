/*
 * Carries input from the threads that deliver it to the engine thread, with one lock over the held
 * list and the open flag. An entry may carry a KeyAnswer, on which its sender can wait until the
 * answer is given.
 */
#include "input_queue.h"

#include <utility>

namespace df::jni {

void KeyAnswer::give(bool taken) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        taken_ = taken;
    }
    given_.notify_all();
}

std::optional<bool> KeyAnswer::waitFor(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested before sleeping, so an answer given earlier returns at once.
    given_.wait_for(lock, limit, [this] { return taken_.has_value(); });
    return taken_;
}

bool InputQueue::push(HeldInput input) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) return false;
    held_.push_back(std::move(input));
    return true;
}

void InputQueue::takeAll(std::vector<HeldInput>& into) {
    into.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    // The two buffers trade places, so neither is allocated again once warm.
    std::swap(into, held_);
}

void InputQueue::open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
}

void InputQueue::close() {
    std::vector<HeldInput> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = false;
        std::swap(dropped, held_);
    }
    // Answers go out after the lock is released, so threads that wake do not contend with it.
    for (HeldInput& input : dropped) {
        if (input.answer) input.answer->give(false);
    }
}

}  // namespace df::jni
