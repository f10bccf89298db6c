#pragma once
// Decoding PNG, JPEG and WebP bytes into RGBA pixels, and encoding PNG.
// Every decoder treats its input as hostile: a bad file gives an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

// 8-bit RGBA, straight (not premultiplied) alpha, top row first, rows packed.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

struct DecodeLimits {
    size_t maxInputBytes = 32u << 20;
    uint64_t maxPixels = 4096ull * 4096;
    size_t maxMemoryBytes = 256u << 20;  // decoder working memory plus the output
    int maxScans = 64;                   // JPEG scans; progressive files usually have about ten

    // Caps for photos fetched from the network, where nobody vouches for the bytes.
    static DecodeLimits networkPhoto();
};

struct DecodeResult {
    Image image;
    std::string error;
    bool ok() const { return error.empty(); }
};

DecodeResult decodePng(const uint8_t* data, size_t size, const DecodeLimits& limits = {});
DecodeResult decodeJpeg(const uint8_t* data, size_t size, const DecodeLimits& limits = {});
// Lossy or lossless, still pictures only; a lossless one gives exactly the pixels it was made from.
DecodeResult decodeWebp(const uint8_t* data, size_t size, const DecodeLimits& limits = {});
// Chooses the decoder by the file signature.
DecodeResult decodeImage(const uint8_t* data, size_t size, const DecodeLimits& limits = {});

// The width and height a PNG, JPEG or WebP header gives, without decoding; false when the
// bytes (the file's start) hold no such header.
bool imageDimensions(const uint8_t* data, size_t size, int& width, int& height);

bool isPngSignature(const uint8_t* data, size_t size);
bool isJpegSignature(const uint8_t* data, size_t size);
bool isWebpSignature(const uint8_t* data, size_t size);
bool webpDimensions(const uint8_t* data, size_t size, int& width, int& height);

// Empty on failure (no pixels, or a buffer that does not match the size).
std::vector<uint8_t> encodePng(const Image& image);

}  // namespace eng
