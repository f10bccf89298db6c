#pragma once
// Where packed pictures go on an atlas page.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace eng {

// Skyline packing: the page's free space is the area below a step line across its width;
// a slot goes where its bottom edge ends highest, leftmost on a tie.
class Skyline {
public:
    Skyline(int width, int height) : width_(width), height_(height) { segs_.push_back({0, 0, width}); }
    int width() const { return width_; }
    int height() const { return height_; }

    bool place(int w, int h, int& outX, int& outY);
    // Room for `more` placements to come without the line's storage growing: each adds at
    // most one stretch.
    void makeRoom(size_t more) {
        if (segs_.capacity() < segs_.size() + more) segs_.reserve(std::max(segs_.size() + more, 2 * segs_.capacity()));
    }

private:
    struct Seg {
        int x, y, w;  // y: the first free row below this stretch of the line
    };
    int width_, height_;
    std::vector<Seg> segs_;
};

}  // namespace eng
