/*
 * Recognises PNG and JPEG data by its leading bytes and passes it, with the caller's limits, to
 * the matching decoder. Empty or unknown data comes back as an error text.
 */
#include "eng/image.h"

#include <cstring>

namespace eng {

// Tighter limits: 2 MiB of input, 1048576 pixels and 16 MiB of memory.
DecodeLimits DecodeLimits::networkPhoto() {
    DecodeLimits l;
    l.maxInputBytes = 2u << 20;
    l.maxPixels = 1024ull * 1024;
    l.maxMemoryBytes = 16u << 20;
    l.maxScans = 16;
    return l;
}

bool isPngSignature(const uint8_t* data, size_t size) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return data && size >= sizeof sig && std::memcmp(data, sig, sizeof sig) == 0;
}

bool isJpegSignature(const uint8_t* data, size_t size) {
    // The null test must come before any byte is read.
    return data && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

DecodeResult decodeImage(const uint8_t* data, size_t size, const DecodeLimits& limits) {
    if (!data || size == 0) return {{}, "empty image data"};
    if (isPngSignature(data, size)) return decodePng(data, size, limits);
    if (isJpegSignature(data, size)) return decodeJpeg(data, size, limits);
    return {{}, "unknown image format (neither PNG nor JPEG signature)"};
}

}  // namespace eng
