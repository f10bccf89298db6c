#pragma once
// A small JPEG writer for tests and benchmarks, which need real files of known content.
// The library's default error handler is fine here: the input is always valid.
#include <cstdint>
#include <vector>

namespace df::testing {

enum class JpegKind { Rgb, Gray, Cmyk };

struct JpegRecipe {
    int width, height;
    JpegKind kind = JpegKind::Rgb;
    bool progressive = false;
    int quality = 95;
};

int componentsOf(JpegKind kind);

// `samples` holds width × height × componentsOf(kind) bytes, rows top first.
std::vector<uint8_t> encodeJpeg(const JpegRecipe& recipe, const std::vector<uint8_t>& samples);

}  // namespace df::testing
