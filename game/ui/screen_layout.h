#pragma once
// The seven device frames the layout values were drawn for, and how a screen keeps its place
// on its centred background on every other frame.
#include "eng/geometry.h"

namespace screen_layout {

// True for 320x480, 480x800, 480x854, 800x1232, 720x1280, 800x1280 and 1080x1920 (pixels).
bool isListedFrame(eng::Size frame);

// On an unlisted frame: how far a screen laid out for a window `designHeight` points tall
// moves up so that it stays on its background, which is centred on the window. A shorter
// window keeps the places of the design.
float unlistedTopMargin(float windowHeight, float designHeight = 800);

}  // namespace screen_layout
