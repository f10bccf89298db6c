/*
 * Tells PNG, JPEG and WebP data apart by their leading bytes, then either passes the data to the
 * matching decoder or reads the picture's size from its header without decoding pixels. File names
 * play no part. The PNG and JPEG signature checks accept null or short data and return false.
 */
#include "eng/image.h"

#include <cstring>

namespace eng {

// Allows 2 MiB of input, 1048576 pixels and 16 MiB of working memory. A full 1024x1024 picture
// takes 4 MiB as RGBA, which leaves room for the decoder's own buffers. Fields not set here keep
// their defaults.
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
    return data && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

namespace {
uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t be32(const uint8_t* p) { return be16(p) << 16 | be16(p + 2); }
}  // namespace

bool imageDimensions(const uint8_t* data, size_t size, int& width, int& height) {
    if (isPngSignature(data, size)) {
        // The first chunk is IHDR: length, type, width, height.
        if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
        const uint32_t w = be32(data + 16), h = be32(data + 20);
        // The upper bound keeps the casts to int below from turning negative.
        if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
        width = int(w);
        height = int(h);
        return true;
    }
    if (isWebpSignature(data, size)) return webpDimensions(data, size, width, height);
    if (!isJpegSignature(data, size)) return false;
    // Marker segments up to the first start of frame.
    size_t i = 2;
    while (i + 4 <= size) {
        if (data[i] != 0xFF) return false;
        const uint8_t m = data[i + 1];
        if (m == 0xFF) {
            ++i;  // fill byte
            continue;
        }
        // These markers stand alone with no length field, so reading one would misplace the next
        // step.
        if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
            i += 2;
            continue;
        }
        const size_t len = be16(data + i + 2);
        if (len < 2) return false;
        // C4, C8 and CC lie in the frame range but do not start a frame.
        const bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (frame) {
            // The length must cover itself, the precision byte, height and width: 2 + 1 + 2 + 2 =
            // 7.
            if (i + 9 > size || len < 7) return false;
            const uint32_t h = be16(data + i + 5), w = be16(data + i + 7);
            if (w == 0 || h == 0) return false;
            width = int(w);
            height = int(h);
            return true;
        }
        if (m == 0xD9 || m == 0xDA) return false;  // end, or scan data before any frame
        // The length counts its own two bytes but not the marker's: a length of 16 moves on by 18.
        i += 2 + len;
    }
    return false;
}

DecodeResult decodeImage(const uint8_t* data, size_t size, const DecodeLimits& limits) {
    if (!data || size == 0) return {{}, "empty image data"};
    if (isPngSignature(data, size)) return decodePng(data, size, limits);
    if (isJpegSignature(data, size)) return decodeJpeg(data, size, limits);
    if (isWebpSignature(data, size)) return decodeWebp(data, size, limits);
    return {{}, "unknown image format (no PNG, JPEG or WebP signature)"};
}

}  // namespace eng
