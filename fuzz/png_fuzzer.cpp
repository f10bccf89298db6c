// Arbitrary bytes through the PNG decoder, with the limits the game loads its art under.
// A decoded picture must be exactly as large as it says and within those limits.
#include <cstdint>
#include <cstdlib>

#include "eng/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::DecodeLimits limits;
    limits.maxPixels = 1024ull * 1024;  // the game's own art is smaller; keeps each input quick
    const eng::DecodeResult r = eng::decodePng(data, size, limits);
    if (!r.ok()) {
        if (!r.image.rgba.empty() || r.error.empty()) std::abort();
        return 0;
    }
    const eng::Image& im = r.image;
    if (im.width <= 0 || im.height <= 0) std::abort();
    if (uint64_t(im.width) * uint64_t(im.height) > limits.maxPixels) std::abort();
    if (im.rgba.size() != size_t(im.width) * size_t(im.height) * 4) std::abort();
    // Whatever decodes as a PNG is also recognised as one.
    if (!eng::isPngSignature(data, size) || !eng::decodeImage(data, size, limits).ok()) std::abort();
    return 0;
}
