/*
 * Keeps an ordered list of objects and holds one reference per entry, so an object added twice is
 * retained twice.
 */
#include "eng/ref_array.h"

#include <algorithm>

namespace eng {

RefArray* RefArray::create() {
    auto* a = new RefArray();
    a->autorelease();
    return a;
}

RefArray::~RefArray() { removeAll(); }

void RefArray::add(Ref* object) {
    if (!object) return;
    object->retain();
    items_.push_back(object);
}

void RefArray::removeAll() {
    std::vector<Ref*> old;
    // Emptied before the releases, so a destructor that reaches back into this array finds no
    // dying entry.
    old.swap(items_);
    for (Ref* r : old) r->release();
}

void RefArray::removeAt(size_t index) {
    if (index >= items_.size()) return;
    Ref* r = items_[index];
    items_.erase(items_.begin() + static_cast<long>(index));
    r->release();
}

bool RefArray::contains(const Ref* object) const {
    return std::find(items_.begin(), items_.end(), object) != items_.end();
}

}  // namespace eng
