#pragma once
// A lossless WebP writer for tests and benchmarks, set as the page's pictures are encoded:
// the most effort, and the colour under transparent pixels kept.
#include <cstdint>
#include <vector>

namespace df::testing {

// `rgba` holds width × height × 4 bytes, straight alpha, rows top first; empty on failure.
// `effort` 0..9 as cwebp's -z (9 is what the page ships; lower is quicker to make).
std::vector<uint8_t> encodeWebpLossless(int width, int height, const std::vector<uint8_t>& rgba, int effort = 9);

}  // namespace df::testing
