#pragma once
// A list that keeps its first N items in place and moves to the heap only past them: the
// short lists that effects make by the dozen (a composite's actions, an animation's
// frames) then cost no allocation.
#include <cstddef>
#include <span>
#include <vector>

namespace eng {

template <class T, size_t N>
class InlineList {
public:
    void push_back(const T& v) {
        if (more_.empty() && size_ < N) {
            inline_[size_++] = v;
            return;
        }
        if (more_.empty()) more_.assign(inline_, inline_ + size_);
        more_.push_back(v);
        ++size_;
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T& operator[](size_t i) const { return begin()[i]; }
    const T* begin() const { return more_.empty() ? inline_ : more_.data(); }
    const T* end() const { return begin() + size_; }
    std::span<const T> span() const { return {begin(), size_}; }

private:
    T inline_[N] = {};
    std::vector<T> more_;
    size_t size_ = 0;
};

}  // namespace eng
