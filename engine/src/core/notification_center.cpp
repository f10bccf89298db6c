/*
 * Keeps a list of callbacks, each tied to an owner pointer and a name, and post() calls those with
 * a matching name in the order they were added.
 */
#include "eng/notification_center.h"

#include <algorithm>
#include <memory>

namespace eng {

void NotificationCenter::addObserver(const void* who, const std::string& name, std::function<void(Ref*)> fn) {
    // Duplicates are kept: a pair added twice is told twice, and one removeObserver() call drops
    // both.
    observers_.push_back({who, name, std::move(fn)});
}

void NotificationCenter::removeObserver(const void* who, const std::string& name) {
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                    [&](const Observer& o) { return o.who == who && o.name == name; }),
                     observers_.end());
}

void NotificationCenter::removeAllObservers(const void* who) {
    observers_.erase(
        std::remove_if(observers_.begin(), observers_.end(), [&](const Observer& o) { return o.who == who; }),
        observers_.end());
}

void NotificationCenter::post(const std::string& name, Ref* object) {
    // Observers may come and go while being told; call a snapshot.
    std::vector<Observer> snapshot = observers_;
    // An observer added during the post waits for the next one.
    for (const Observer& o : snapshot) {
        if (o.name == name && o.fn) o.fn(object);
    }
}

}  // namespace eng
