#pragma once
// Named notifications, e.g. "event_come_to_foreground" after the drawing context is re-created.
#include <functional>
#include <string>
#include <vector>

namespace eng {

class Ref;

class NotificationCenter {
public:
    // The current context's notification centre.
    static NotificationCenter* get();

    void addObserver(const void* observer, const std::string& name, std::function<void(Ref*)> fn);
    void removeObserver(const void* observer, const std::string& name);
    void removeAllObservers(const void* observer);
    void post(const std::string& name, Ref* object = nullptr);
    size_t observerCount() const { return observers_.size(); }

private:
    struct Observer {
        const void* who;
        std::string name;
        std::function<void(Ref*)> fn;
    };
    std::vector<Observer> observers_;
};

}  // namespace eng
