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
    // Emptied first, released after: a release may run code that looks at this array.
    // The array is emptied and filled again every clock tick, so it keeps its capacity.
    scratch_.swap(items_);
    for (Ref* r : scratch_) r->release();
    scratch_.clear();
    if (items_.empty()) items_.swap(scratch_);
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
