// WebP decoding, for the browser's art sets (their pictures re-encoded losslessly), with
// the same caps as the other decoders checked on the header before any pixel is made.
#include <webp/decode.h>

#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "eng/image.h"

namespace eng {
namespace {

const char* statusText(VP8StatusCode s) {
    switch (s) {
        case VP8_STATUS_OK: return "ok";
        case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
        case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
        case VP8_STATUS_BITSTREAM_ERROR: return "corrupt data";
        case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
        case VP8_STATUS_SUSPENDED: return "suspended";
        case VP8_STATUS_USER_ABORT: return "aborted";
        case VP8_STATUS_NOT_ENOUGH_DATA: return "truncated data";
    }
    return "unknown error";
}

// The caller's text carries its own joint, so it must start with a colon or a space: ": no pixels"
// reads "WebP: no pixels", and " of 9 bytes" reads "WebP of 9 bytes".
DecodeResult failed(std::string why) {
    DecodeResult r;
    r.error = "WebP" + std::move(why);
    return r;
}

std::string sizeText(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

}  // namespace

// The length test comes before the reads, as the second tag ends at byte 12. Bytes 4 to 7, the
// RIFF size field, are not compared.
bool isWebpSignature(const uint8_t* data, size_t size) {
    return data && size >= 12 && std::string_view(reinterpret_cast<const char*>(data), 4) == "RIFF" &&
           std::string_view(reinterpret_cast<const char*>(data) + 8, 4) == "WEBP";
}

// On failure the caller's width and height keep their old values.
bool webpDimensions(const uint8_t* data, size_t size, int& width, int& height) {
    if (!isWebpSignature(data, size)) return false;
    int w = 0, h = 0;
    if (!WebPGetInfo(data, size, &w, &h) || w <= 0 || h <= 0) return false;
    width = w;
    height = h;
    return true;
}

DecodeResult decodeWebp(const uint8_t* data, size_t size, const DecodeLimits& limits) {
    if (!data || size == 0) return failed(": empty data");
    if (size > limits.maxInputBytes)
        return failed(" of " + std::to_string(size) + " bytes is over the input limit of " +
                      std::to_string(limits.maxInputBytes));
    if (!isWebpSignature(data, size)) return failed(": not a WebP file (bad signature)");
    WebPBitstreamFeatures f;
    // Reads the headers only, and `f` is used only once the status is ok.
    if (const VP8StatusCode s = WebPGetFeatures(data, size, &f); s != VP8_STATUS_OK)
        return failed(std::string(": ") + statusText(s));
    // The still-picture call below would refuse an animation too, but as corrupt data.
    if (f.has_animation) return failed(": animated pictures are not supported");
    if (f.width <= 0 || f.height <= 0) return failed(": no pixels");
    // Widened before multiplying, so the product and the byte count taken from it below are worked
    // out in 64 bits.
    const uint64_t pixels = uint64_t(f.width) * uint64_t(f.height);
    if (pixels > limits.maxPixels)
        return failed(" is " + sizeText(f.width, f.height) + " pixels, over the limit of " +
                      std::to_string(limits.maxPixels));
    // The output, and a lossless decoder's own picture of 32-bit pixels beside it.
    if (pixels * 8 > limits.maxMemoryBytes)
        return failed(" of " + sizeText(f.width, f.height) + " pixels needs more than " +
                      std::to_string(limits.maxMemoryBytes) + " bytes");
    DecodeResult r;
    try {
        // Four bytes a pixel with no row padding: 100x50 takes 20000 bytes, at a stride of 400.
        r.image.rgba.resize(size_t(pixels) * 4);
    } catch (const std::bad_alloc&) {
        return failed(": out of memory");
    }
    const int stride = f.width * 4;
    // Good headers don't prove the data behind them whole, so this can still fail; the buffer is
    // then dropped with `r`. The buffer's size and stride must agree, or the library refuses to
    // write.
    if (!WebPDecodeRGBAInto(data, size, r.image.rgba.data(), r.image.rgba.size(), stride))
        return failed(": corrupt or truncated data");
    r.image.width = f.width;
    r.image.height = f.height;
    return r;
}

}  // namespace eng
