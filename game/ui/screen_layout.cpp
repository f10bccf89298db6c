/*
 * Checks a frame size against a fixed list and works out the upward shift for the others.
 */
#include "ui/screen_layout.h"

#include <algorithm>
#include <iterator>

namespace screen_layout {

namespace {
constexpr eng::Size kListedFrames[] = {
    {320, 480}, {480, 800}, {480, 854}, {800, 1232}, {720, 1280}, {800, 1280}, {1080, 1920},
};
}  // namespace

bool isListedFrame(eng::Size frame) {
    // Width and height must match in order: 800x480 is not listed.
    return std::find(std::begin(kListedFrames), std::end(kListedFrames), frame) != std::end(kListedFrames);
}

float unlistedTopMargin(float windowHeight, float designHeight) {
    // A window 960 high gives 80 for a design of 800; one 720 high gives 0.
    return std::max(0.0f, (windowHeight - designHeight) / 2);
}

}  // namespace screen_layout
