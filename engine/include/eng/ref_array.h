#pragma once
// A reference-counted array that retains what it holds.
#include <vector>

#include "eng/ref.h"

namespace eng {

class RefArray : public Ref {
public:
    static RefArray* create();  // deferred release
    ~RefArray() override;

    void add(Ref* object);
    // Room for n objects, kept through removeAll: an array filled to about n every frame or
    // tick then never grows.
    void reserve(size_t n) { items_.reserve(n); }
    void removeAll();
    void removeAt(size_t index);
    bool contains(const Ref* object) const;
    size_t count() const { return items_.size(); }
    Ref* at(size_t index) const { return items_[index]; }
    template <class T>
    T* atAs(size_t index) const {
        return static_cast<T*>(items_[index]);
    }

private:
    std::vector<Ref*> items_;
    std::vector<Ref*> scratch_;
};

}  // namespace eng
