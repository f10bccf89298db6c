/*
 * Places a rectangle on a page by trying the left end of each stretch that leaves room for it,
 * then moves the line down under the chosen slot. The new stretch is inserted, the ones it covers
 * are cut or dropped, and neighbours of equal height are merged, so the line keeps spanning the
 * page width without overlaps.
 */
#include "media/texture_pages.h"

#include <algorithm>
#include <cstddef>

namespace eng {

bool Skyline::place(int w, int h, int& outX, int& outY) {
    size_t best = segs_.size();
    int bestY = 0, bestBottom = height_ + 1;
    for (size_t i = 0; i < segs_.size(); ++i) {
        if (segs_[i].x + w > width_) break;
        int y = 0;
        // The slot must clear the lowest stretch it spans: 50 wide over stretches 30 and 40 wide
        // at rows 10 and 20 starts at row 20.
        for (size_t j = i, covered = 0; covered < size_t(w); ++j) {
            y = std::max(y, segs_[j].y);
            covered = size_t(segs_[j].x + segs_[j].w - segs_[i].x);
        }
        if (y + h <= height_ && y + h < bestBottom) {
            best = i;
            bestY = y;
            bestBottom = y + h;
        }
    }
    if (best == segs_.size()) return false;
    outX = segs_[best].x;
    outY = bestY;
    const int right = outX + w;
    segs_.insert(segs_.begin() + std::ptrdiff_t(best), Seg{outX, bestY + h, w});
    for (size_t j = best + 1; j < segs_.size();) {
        Seg& s = segs_[j];
        if (s.x >= right) break;
        const int cut = right - s.x;
        if (cut >= s.w) {
            segs_.erase(segs_.begin() + std::ptrdiff_t(j));
            continue;
        }
        s.x += cut;
        s.w -= cut;
        break;
    }
    for (size_t j = 1; j < segs_.size();) {
        if (segs_[j].y == segs_[j - 1].y) {
            segs_[j - 1].w += segs_[j].w;
            segs_.erase(segs_.begin() + std::ptrdiff_t(j));
        } else {
            ++j;
        }
    }
    return true;
}

}  // namespace eng
