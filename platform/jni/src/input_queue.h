#pragma once
// Input a host delivers on threads other than the engine's, held until the engine thread
// takes it at its next frame. The engine is single-threaded: this queue is all that other
// threads may touch.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "eng/geometry.h"

namespace df::jni {

// The answer to one back key, given on the engine thread to the thread that waits for it.
class KeyAnswer {
public:
    void give(bool taken);
    // The answer, or nothing when it has not come within `limit`.
    std::optional<bool> waitFor(std::chrono::milliseconds limit);

private:
    std::mutex mutex_;
    std::condition_variable given_;
    std::optional<bool> taken_;
};

struct HeldInput {
    enum class Kind { TouchesBegan, TouchesMoved, TouchesEnded, TouchesCancelled, BackKey, Pause, Resume };
    Kind kind = Kind::Pause;
    std::vector<int> ids;
    std::vector<eng::Vec2> pixels;
    std::shared_ptr<KeyAnswer> answer;  // back keys only
};

class InputQueue {
public:
    // Holds the input; false when the queue is closed and the input is dropped.
    bool push(HeldInput input);
    // Moves everything held into `into` (emptied first), oldest first.
    void takeAll(std::vector<HeldInput>& into);
    // Open while a game runs. Closing drops what is held and answers its back keys false.
    void open();
    void close();

private:
    std::mutex mutex_;
    std::vector<HeldInput> held_;
    bool open_ = false;
};

}  // namespace df::jni
