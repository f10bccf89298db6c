/*
 * Decodes PNG bytes in memory to 8-bit RGBA within the caller's limits, and encodes such pictures
 * back to PNG bytes. decodePng and encodePng own the libpng structs, the context and the row
 * pointers; readPng and writePng hold the setjmp and do the work. A libpng error stores its text
 * in the context and jumps back there, and the owner then frees everything on success and failure
 * alike. A failed decode gives an empty image with an error text, a failed encode an empty vector.
 */
#include <png.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "eng/image.h"

namespace eng {
namespace {

// libpng reports errors by longjmp. Everything that must survive the jump lives in this
// context, owned by a frame outside the one that calls setjmp.
struct PngContext {
    // Decoding uses `data`, `size` and `pos`; encoding uses the sink fields.
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    std::vector<uint8_t>* sink = nullptr;
    bool sinkFailed = false;
    // Stays empty until a failure is recorded; decodePng then has a general text to fall back on.
    char message[256] = {};
};

// Longer text is cut to 255 characters and still terminated. The attribute lets the compiler check
// the arguments against the format.
__attribute__((format(printf, 2, 3))) void setMessage(PngContext& ctx, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(ctx.message, sizeof ctx.message, fmt, args);
    va_end(args);
}

// The text is copied before the jump, since libpng may have built it in a stack frame that the
// jump discards. libpng requires that this handler does not return.
[[noreturn]] void onPngError(png_structp png, png_const_charp msg) {
    auto* ctx = static_cast<PngContext*>(png_get_error_ptr(png));
    setMessage(*ctx, "%s", msg ? msg : "unknown libpng error");
    png_longjmp(png, 1);
}

// Warnings do not stop the decode. With a null handler libpng would use its own, which prints to
// stderr.
void onPngWarning(png_structp, png_const_charp) {}

void readFromMemory(png_structp png, png_bytep out, size_t length) {
    auto* ctx = static_cast<PngContext*>(png_get_io_ptr(png));
    // `pos` never passes `size`, so this subtraction cannot wrap, whereas `pos + length` might.
    // With 10 bytes left, a request for 12 fails before anything is copied.
    if (length > ctx->size - ctx->pos) png_error(png, "truncated data");
    std::memcpy(out, ctx->data + ctx->pos, length);
    ctx->pos += length;
}

void writeToVector(png_structp png, png_bytep in, size_t length) {
    auto* ctx = static_cast<PngContext*>(png_get_io_ptr(png));
    // An exception must not unwind through libpng's C frames, so it is caught here and turned into
    // a libpng error.
    try {
        ctx->sink->insert(ctx->sink->end(), in, in + length);
    } catch (const std::bad_alloc&) {
        ctx->sinkFailed = true;
    }
    // Outside the handler: jumping out of a catch block would leak the exception.
    if (ctx->sinkFailed) png_error(png, "out of memory while encoding PNG");
}

// Given no flush function, libpng would use its default, which treats the io pointer as a FILE.
void flushNothing(png_structp) {}

// Only trivially destructible locals here: a longjmp back to setjmp skips destructors.
bool readPng(png_structp png, png_infop info, PngContext& ctx, const DecodeLimits& limits, Image& out,
             std::vector<png_bytep>& rows) {
    // Returns 0 when set up and nonzero after an error. `out` and `rows` belong to the caller, so
    // their memory is still freed after a jump.
    if (setjmp(png_jmpbuf(png))) return false;

    png_set_read_fn(png, &ctx, readFromMemory);
    // A side longer than the pixel limit is over it even at a height of 1, so libpng can refuse it
    // at the header. With a limit of 1048576, 1024x1025 gets past this and is caught by the
    // product below.
    const uint64_t dimCap = std::min<uint64_t>(limits.maxPixels, PNG_UINT_31_MAX);
    png_set_user_limits(png, static_cast<png_uint_32>(dimCap), static_cast<png_uint_32>(dimCap));
    // A chunk may take at most 8 MiB, or the memory limit where that is lower.
    png_set_chunk_malloc_max(png, std::min<size_t>(limits.maxMemoryBytes, 8u << 20));
    // Only the chunks that make the pixels are read; the rest are skipped unread. Some
    // (sCAL) take a buffer of the length they claim, which the limit above only warns of.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);

    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32.
    const uint64_t pixels = uint64_t(w) * h;
    if (w == 0 || h == 0) {
        setMessage(ctx, "PNG has no pixels");
        return false;
    }
    if (pixels > limits.maxPixels) {
        setMessage(ctx, "PNG is %ux%u pixels, over the limit of %llu", unsigned(w), unsigned(h),
                   static_cast<unsigned long long>(limits.maxPixels));
        return false;
    }
    // The output plus libpng's own row buffers, which are a few rows of up to 8 bytes a pixel.
    if (pixels * 4 + uint64_t(w) * 32 > limits.maxMemoryBytes) {
        setMessage(ctx, "PNG of %ux%u pixels needs more than %zu bytes", unsigned(w), unsigned(h),
                   limits.maxMemoryBytes);
        return false;
    }

    // The steps below bring the colour types to four 8-bit channels. A 2-bit grey picture without
    // tRNS is widened to 8 bits, then to RGB, then given alpha 255; a palette picture with tRNS
    // becomes RGB and takes its alpha from that chunk.
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (hasTrns) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !hasTrns) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Applies the transforms to `info`, so the checks below see the output layout and not the
    // file's. Transforms have to be requested before this call.
    png_read_update_info(png, info);

    // libpng writes rows straight into the output buffer, so a row longer than width * 4 bytes
    // would run past its end.
    if (png_get_channels(png, info) != 4 || png_get_bit_depth(png, info) != 8 ||
        png_get_rowbytes(png, info) != size_t(w) * 4) {
        setMessage(ctx, "PNG pixel format could not be converted to RGBA");
        return false;
    }

    out.width = int(w);
    out.height = int(h);
    out.rgba.resize(size_t(pixels) * 4);
    rows.resize(h);
    // Taken after the resize, which may move the storage. At a width of 100, row 3 starts at byte
    // 1200.
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = out.rgba.data() + size_t(y) * w * 4;
    png_read_image(png, rows.data());
    // Reading to IEND catches a file cut short after its pixel data.
    png_read_end(png, nullptr);
    return true;
}

bool writePng(png_structp png, png_infop info, PngContext& ctx, const Image& image, std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &ctx, writeToVector, flushNothing);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    rows.resize(size_t(image.height));
    // libpng's row pointers are not const, but writing with the identity transform leaves the
    // pixels unchanged.
    auto* base = const_cast<uint8_t*>(image.rgba.data());
    for (int y = 0; y < image.height; ++y) rows[size_t(y)] = base + size_t(y) * size_t(image.width) * 4;
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

}  // namespace

DecodeResult decodePng(const uint8_t* data, size_t size, const DecodeLimits& limits) {
    DecodeResult result;
    if (!data || size == 0) {
        result.error = "empty PNG data";
        return result;
    }
    if (size > limits.maxInputBytes) {
        result.error = "PNG of " + std::to_string(size) + " bytes is over the input limit of " +
                       std::to_string(limits.maxInputBytes);
        return result;
    }
    if (!isPngSignature(data, size)) {
        result.error = "not a PNG file (bad signature)";
        return result;
    }

    PngContext ctx;
    ctx.data = data;
    ctx.size = size;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, &info, nullptr);
        result.error = "PNG: out of memory";
        return result;
    }
    std::vector<png_bytep> rows;
    bool ok = false;
    // Catches a failed resize in readPng itself, which does not pass through libpng's frames.
    try {
        ok = readPng(png, info, ctx, limits, result.image, rows);
    } catch (const std::bad_alloc&) {
        setMessage(ctx, "out of memory");
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        // A failure may come halfway through the rows, so the partly filled picture is dropped.
        result.image = Image{};
        result.error = std::string("PNG: ") + (ctx.message[0] ? ctx.message : "decoding failed");
    }
    return result;
}

std::vector<uint8_t> encodePng(const Image& image) {
    std::vector<uint8_t> out;
    // The buffer must match the size exactly, 400 bytes for 10x10, because the row pointers are
    // worked out from width and height alone.
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) {
        return out;
    }
    PngContext ctx;
    ctx.sink = &out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        return out;
    }
    std::vector<png_bytep> rows;
    bool ok = false;
    try {
        ok = writePng(png, info, ctx, image, rows);
    } catch (const std::bad_alloc&) {}
    png_destroy_write_struct(&png, &info);
    // Bytes written before the failure are not a whole PNG; an empty result is how the caller
    // learns of it.
    if (!ok) out.clear();
    return out;
}

}  // namespace eng
