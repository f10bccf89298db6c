// JPEG decoding hardened for untrusted bytes: libjpeg's errors and corrupt-data warnings
// jump back here instead of exiting, the source never reads past the buffer, and size,
// memory and scan count are capped before the expensive work starts.
#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "eng/image.h"

namespace eng {
namespace {

struct JpegContext {
    // Each libjpeg manager comes first in its wrapper so the callbacks can find the context.
    struct Error {
        jpeg_error_mgr pub;
        JpegContext* owner;
    } error;
    struct Source {
        jpeg_source_mgr pub;
        JpegContext* owner;
    } source;
    struct Progress {
        jpeg_progress_mgr pub;
        JpegContext* owner;
    } progress;
    jmp_buf jump;
    const uint8_t* data = nullptr;
    size_t size = 0;
    int maxScans = 0;
    bool truncated = false;
    char message[JMSG_LENGTH_MAX + 96] = {};
};

__attribute__((format(printf, 2, 3))) void setMessage(JpegContext& ctx, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(ctx.message, sizeof ctx.message, fmt, args);
    va_end(args);
}

JpegContext& contextOf(j_common_ptr cinfo) { return *reinterpret_cast<JpegContext::Error*>(cinfo->err)->owner; }

[[noreturn]] void failWithLibraryMessage(j_common_ptr cinfo) {
    JpegContext& ctx = contextOf(cinfo);
    char text[JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, text);
    if (ctx.truncated) {
        setMessage(ctx, "truncated data (%s)", text);
    } else {
        setMessage(ctx, "%s", text);
    }
    std::longjmp(ctx.jump, 1);
}

[[noreturn]] void onErrorExit(j_common_ptr cinfo) { failWithLibraryMessage(cinfo); }

// Level -1 is a corrupt-data warning. libjpeg would carry on and show a damaged picture;
// we fail instead, except for stray bytes between markers, which many writers leave behind.
void onEmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    if (cinfo->err->msg_code == JWRN_EXTRANEOUS_DATA) {
        cinfo->err->num_warnings++;
        return;
    }
    failWithLibraryMessage(cinfo);
}

void onInitSource(j_decompress_ptr) {}
void onTermSource(j_decompress_ptr) {}

// The whole buffer is handed over at once, so a request for more means the data ended early.
boolean onFillInputBuffer(j_decompress_ptr cinfo) {
    static const JOCTET fakeEoi[2] = {0xFF, JPEG_EOI};
    auto* src = reinterpret_cast<JpegContext::Source*>(cinfo->src);
    src->owner->truncated = true;
    WARNMS(cinfo, JWRN_JPEG_EOF);  // fatal through onEmitMessage
    src->pub.next_input_byte = fakeEoi;
    src->pub.bytes_in_buffer = sizeof fakeEoi;
    return TRUE;
}

void onSkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    if (static_cast<unsigned long>(count) > src->bytes_in_buffer) {
        src->next_input_byte += src->bytes_in_buffer;
        src->bytes_in_buffer = 0;
        onFillInputBuffer(cinfo);
        return;
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

// Called between scans while a multi-scan file is buffered, so a file with thousands of
// tiny progressive scans is stopped early instead of being decoded scan after scan.
void onProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    JpegContext& ctx = *reinterpret_cast<JpegContext::Progress*>(cinfo->progress)->owner;
    int scan = reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number;
    if (scan > ctx.maxScans) {
        setMessage(ctx, "scan count over the limit of %d", ctx.maxScans);
        std::longjmp(ctx.jump, 1);
    }
}

// Coefficient buffers a multi-scan file keeps for the whole image: 64 16-bit values per block.
uint64_t coefficientBytes(const jpeg_decompress_struct& cinfo) {
    if (!jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&cinfo))) return 0;
    uint64_t total = 0;
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& c = cinfo.comp_info[i];
        uint64_t w = c.width_in_blocks + uint64_t(c.h_samp_factor);
        uint64_t h = c.height_in_blocks + uint64_t(c.v_samp_factor);
        total += w * h * DCTSIZE2 * sizeof(JCOEF);
    }
    return total;
}

void cmykToRgba(uint8_t* px, size_t count, bool adobeInverted) {
    for (size_t i = 0; i < count; ++i, px += 4) {
        unsigned c = px[0], m = px[1], y = px[2], k = px[3];
        if (!adobeInverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        px[0] = uint8_t((c * k + 127) / 255);
        px[1] = uint8_t((m * k + 127) / 255);
        px[2] = uint8_t((y * k + 127) / 255);
        px[3] = 255;
    }
}

// Only trivially destructible locals here: a longjmp back to setjmp skips destructors.
bool readJpeg(jpeg_decompress_struct& cinfo, JpegContext& ctx, const DecodeLimits& limits, Image& out) {
    if (setjmp(ctx.jump)) return false;

    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = long(std::min<size_t>(limits.maxMemoryBytes, size_t(LONG_MAX)));

    ctx.source.pub.init_source = onInitSource;
    ctx.source.pub.fill_input_buffer = onFillInputBuffer;
    ctx.source.pub.skip_input_data = onSkipInputData;
    ctx.source.pub.resync_to_restart = jpeg_resync_to_restart;
    ctx.source.pub.term_source = onTermSource;
    ctx.source.pub.next_input_byte = ctx.data;
    ctx.source.pub.bytes_in_buffer = ctx.size;
    cinfo.src = &ctx.source.pub;
    ctx.progress.pub.progress_monitor = onProgress;
    cinfo.progress = &ctx.progress.pub;

    jpeg_read_header(&cinfo, TRUE);

    const uint64_t w = cinfo.image_width, h = cinfo.image_height;
    if (w == 0 || h == 0) {
        setMessage(ctx, "JPEG has no pixels");
        return false;
    }
    if (w * h > limits.maxPixels) {
        setMessage(ctx, "JPEG is %llux%llu pixels, over the limit of %llu", static_cast<unsigned long long>(w),
                   static_cast<unsigned long long>(h), static_cast<unsigned long long>(limits.maxPixels));
        return false;
    }
    const uint64_t needed = w * h * 4 + coefficientBytes(cinfo) + w * 64;
    if (needed > limits.maxMemoryBytes) {
        setMessage(ctx, "JPEG of %llux%llu pixels needs about %llu bytes, over the limit of %zu",
                   static_cast<unsigned long long>(w), static_cast<unsigned long long>(h),
                   static_cast<unsigned long long>(needed), limits.maxMemoryBytes);
        return false;
    }

    bool cmyk = false;
    switch (cinfo.jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_YCbCr:
        case JCS_RGB: cinfo.out_color_space = JCS_EXT_RGBA; break;
        case JCS_CMYK:
        case JCS_YCCK:
            cinfo.out_color_space = JCS_CMYK;
            cmyk = true;
            break;
        default: setMessage(ctx, "unsupported JPEG colour space %d", int(cinfo.jpeg_color_space)); return false;
    }
    cinfo.scale_num = 1;
    cinfo.scale_denom = 1;

    jpeg_start_decompress(&cinfo);
    if (cinfo.output_width != w || cinfo.output_height != h || cinfo.output_components != 4) {
        setMessage(ctx, "unexpected JPEG output format");
        return false;
    }

    out.width = int(w);
    out.height = int(h);
    out.rgba.resize(size_t(w * h * 4));
    const size_t stride = size_t(w) * 4;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[8];
        JDIMENSION want = std::min<JDIMENSION>(8, cinfo.output_height - cinfo.output_scanline);
        for (JDIMENSION i = 0; i < want; ++i) rows[i] = out.rgba.data() + (cinfo.output_scanline + i) * stride;
        JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, want);
        if (got == 0) {
            setMessage(ctx, "JPEG decoder made no progress");
            return false;
        }
    }
    // Reading to EOI catches a file cut short after its last full row.
    jpeg_finish_decompress(&cinfo);
    if (cmyk) cmykToRgba(out.rgba.data(), size_t(w * h), cinfo.saw_Adobe_marker);
    return true;
}

}  // namespace

DecodeResult decodeJpeg(const uint8_t* data, size_t size, const DecodeLimits& limits) {
    DecodeResult result;
    if (!data || size == 0) {
        result.error = "empty JPEG data";
        return result;
    }
    if (size > limits.maxInputBytes) {
        result.error = "JPEG of " + std::to_string(size) + " bytes is over the input limit of " +
                       std::to_string(limits.maxInputBytes);
        return result;
    }
    if (!isJpegSignature(data, size)) {
        result.error = "not a JPEG file (bad signature)";
        return result;
    }

    auto ctx = std::make_unique<JpegContext>();
    ctx->error.owner = ctx->source.owner = ctx->progress.owner = ctx.get();
    ctx->data = data;
    ctx->size = size;
    ctx->maxScans = limits.maxScans;

    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&ctx->error.pub);
    ctx->error.pub.error_exit = onErrorExit;
    ctx->error.pub.emit_message = onEmitMessage;

    bool ok = false;
    try {
        ok = readJpeg(cinfo, *ctx, limits, result.image);
    } catch (const std::bad_alloc&) {
        setMessage(*ctx, "out of memory");
    }
    jpeg_destroy_decompress(&cinfo);
    if (!ok) {
        result.image = Image{};
        result.error = std::string("JPEG: ") + (ctx->message[0] ? ctx->message : "decoding failed");
    }
    return result;
}

}  // namespace eng
