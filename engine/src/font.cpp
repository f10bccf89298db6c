/*
 * Loads font files through FreeType and turns UTF-32 text into metrics or into a white RGBA image
 * with the glyph shapes in alpha. faceForPath fills a cache of faces held by the context's
 * Library, and each Face keeps the file bytes that FreeType reads. render() calls measure() first,
 * which sets the pixel size and gives the image dimensions, then walks the same characters with
 * the same pen rules; a change to one walk must be made in the other. The current size and the
 * glyph slot are shared state of a face, so calls on one Face must not overlap.
 */
#include "font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "context_impl.h"
#include "eng/file_utils.h"

namespace eng::font {

namespace {
constexpr char32_t kReplacement = 0xFFFD;
constexpr float kMaxPixelSize = 1024;
}  // namespace

// A null lib means that FreeType did not start; faceForPath then yields null for every path.
struct Library {
    FT_Library lib = nullptr;
    // Null entries remember files that are not fonts, so they are read only once.
    std::unordered_map<std::string, std::unique_ptr<Face>> faces;
    Library() {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
    ~Library() {
        faces.clear();  // faces before the library that made them
        if (lib) FT_Done_FreeType(lib);
    }
};

void LibraryDeleter::operator()(Library* library) const { delete library; }

LibraryPtr makeLibrary() { return LibraryPtr(new Library()); }

namespace {

Library& library() { return context().fontLibrary(); }

// Tab and carriage return fall in here too, so they take no width. Callers must test for newline
// first.
bool isControl(char32_t c) { return c < 0x20 || c == 0x7F; }

// How far the pen moves between glyphs `prev` and `g`: 0 for a face without kerning.
float kerning(FT_Face f, FT_UInt prev, FT_UInt g) {
    FT_Vector d;
    if (!FT_HAS_KERNING(f) || !prev || !g || FT_Get_Kerning(f, prev, g, FT_KERNING_UNFITTED, &d) != 0) return 0;
    // FreeType gives 26.6 fixed point: -96 means -1.5 pixels.
    return float(d.x) / 64;
}
}  // namespace

// Never fails: each bad byte becomes one U+FFFD. There is at most one code point per input byte,
// which is why reserving s.size() is enough.
std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const auto b = static_cast<uint8_t>(s[i]);
        if (b < 0x80) {
            out += char32_t(b);
            ++i;
            continue;
        }
        size_t len;
        char32_t cp, least;
        if ((b & 0xE0) == 0xC0) {
            len = 2, cp = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, cp = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, cp = b & 0x07, least = 0x10000;
        } else {
            out += kReplacement;
            ++i;
            continue;
        }
        bool ok = i + len <= n;
        for (size_t j = 1; ok && j < len; ++j) {
            const auto c = static_cast<uint8_t>(s[i + j]);
            if ((c & 0xC0) != 0x80) ok = false;
            // For the bytes C3 A9, cp starts at 3 and becomes 3 * 64 + 0x29 = 0xE9.
            cp = cp << 6 | (c & 0x3F);
        }
        // least refuses overlong forms: C0 80 decodes to 0, below 0x80, and ends as two
        // replacements because the lone 80 is bad as well. Surrogates and values past 0x10FFFF are
        // refused too.
        if (!ok || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            // Only the lead byte is consumed: what follows gets its own chance.
            out += kReplacement;
            ++i;
            continue;
        }
        out += cp;
        i += len;
    }
    return out;
}

struct Face::Impl {
    FT_Face face = nullptr;
    std::vector<uint8_t> bytes;  // FreeType reads memory faces in place
    // Negative until setSize() succeeds, so the first valid size never looks already set.
    float size = -1;
    float ascender = 0, descender = 0;  // pixels at `size`, descender negative
};

Face::~Face() {
    // Runs before impl_ is destroyed, so the bytes are still there while FreeType closes the face.
    if (impl_ && impl_->face) FT_Done_Face(impl_->face);
}

bool Face::hasKerning() const { return FT_HAS_KERNING(impl_->face); }

bool Face::setSize(float px) {
    if (!std::isfinite(px) || px <= 0) return false;
    px = std::min(px, kMaxPixelSize);
    if (px == impl_->size) return true;
    FT_Face f = impl_->face;
    if (FT_IS_SCALABLE(f)) {
        // Sizes are in 1/64 point, and at 72 dpi a point is a pixel: 12.5 becomes 800. The 0 for
        // width means the same as the height.
        if (FT_Set_Char_Size(f, 0, FT_F26Dot6(std::lround(px * 64)), 72, 72) != 0) return false;
        // Unrounded design metrics: the size FreeType reports is hinted to whole pixels.
        const float k = px / float(f->units_per_EM ? f->units_per_EM : 1);
        // With 2048 units per em, an ascender of 1900 at 16 pixels gives 14.84.
        impl_->ascender = float(f->ascender) * k;
        impl_->descender = float(f->descender) * k;
    } else {
        // A bitmap-only face is used at its first stored size, whatever px asks for.
        if (f->num_fixed_sizes <= 0 || FT_Select_Size(f, 0) != 0) return false;
        impl_->ascender = float(f->size->metrics.ascender) / 64;
        impl_->descender = float(f->size->metrics.descender) / 64;
    }
    impl_->size = px;
    return true;
}

TextMetrics Face::measure(const std::u32string& text, float pixelSize) {
    TextMetrics m;
    if (!setSize(pixelSize)) return m;
    FT_Face f = impl_->face;
    m.ascender = impl_->ascender;
    m.lineHeight = impl_->ascender - impl_->descender;
    float pen = 0;
    FT_UInt prev = 0;
    for (char32_t c : text) {
        if (c == U'\n') {
            m.width = std::max(m.width, pen);
            pen = 0;
            prev = 0;
            ++m.lines;
            continue;
        }
        if (isControl(c)) continue;
        const FT_UInt g = FT_Get_Char_Index(f, c);
        pen += kerning(f, prev, g);
        if (FT_Load_Glyph(f, g, FT_LOAD_NO_HINTING | (FT_IS_SCALABLE(f) ? FT_LOAD_NO_BITMAP : 0)) == 0) {
            // The linear advance is 16.16 fixed point and the bitmap one 26.6, so 655360 and 640
            // both mean 10 pixels.
            pen += FT_IS_SCALABLE(f) ? float(f->glyph->linearHoriAdvance) / 65536 : float(f->glyph->advance.x) / 64;
        }
        prev = g;
    }
    m.width = std::max(m.width, pen);
    return m;
}

Image Face::render(const std::u32string& text, float pixelSize, int maxSide) {
    const TextMetrics m = measure(text, pixelSize);
    Image img;
    if (m.lineHeight <= 0) return img;
    // The small subtraction absorbs float noise: 20.0004 gives 20 pixels, not 21. maxSide must be
    // at least 1, or clamp has no valid range.
    img.width = std::clamp(int(std::ceil(m.width - 1e-3f)), 1, maxSide);
    img.height = std::clamp(int(std::ceil(m.lineHeight * float(m.lines) - 1e-3f)), 1, maxSide);
    img.rgba.assign(size_t(img.width) * size_t(img.height) * 4, 255);
    // Colour stays white everywhere; only alpha carries the glyphs.
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 0;

    FT_Face f = impl_->face;
    float pen = 0, baseline = m.ascender;
    FT_UInt prev = 0;
    for (char32_t c : text) {
        if (c == U'\n') {
            pen = 0;
            prev = 0;
            baseline += m.lineHeight;
            continue;
        }
        if (isControl(c)) continue;
        const FT_UInt g = FT_Get_Char_Index(f, c);
        pen += kerning(f, prev, g);
        prev = g;
        // Light hinting keeps the horizontal metrics the measurement used.
        if (FT_Load_Glyph(f, g, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) continue;
        const FT_GlyphSlot slot = f->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        const int x0 = int(std::lround(pen)) + slot->bitmap_left;
        // bitmap_top counts upwards from the baseline while y grows downwards: baseline 14.84
        // rounds to 15, and a top of 11 puts the first row at 4.
        const int y0 = int(std::lround(baseline)) - slot->bitmap_top;
        // The pen moves before the buffer test, so a space, which has no bitmap, still takes its
        // width.
        pen += FT_IS_SCALABLE(f) ? float(slot->linearHoriAdvance) / 65536 : float(slot->advance.x) / 64;
        if (!bm.buffer) continue;
        const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
        if (!mono && bm.pixel_mode != FT_PIXEL_MODE_GRAY) continue;
        const int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
        for (int r = 0; r < int(bm.rows); ++r) {
            const int y = y0 + r;
            if (y < 0 || y >= img.height) continue;
            // With a negative pitch the bottom row comes first in memory, so rows are picked from
            // the end.
            const uint8_t* row = bm.buffer + size_t(bm.pitch >= 0 ? r : int(bm.rows) - 1 - r) * size_t(pitch);
            for (int col = 0; col < int(bm.width); ++col) {
                const int x = x0 + col;
                if (x < 0 || x >= img.width) continue;
                // Mono rows hold eight pixels a byte, highest bit first: column 10 is bit 5 of
                // byte 1. Other grey depths are stretched to 255, so 7 of 16 levels gives 7 * 255
                // / 15 = 119.
                const uint8_t cov =
                    mono ? ((row[col >> 3] >> (7 - (col & 7))) & 1 ? 255 : 0)
                         : uint8_t(bm.num_grays == 256 || bm.num_grays <= 1 ? row[col]
                                                                            : row[col] * 255 / (bm.num_grays - 1));
                uint8_t& a = img.rgba[(size_t(y) * size_t(img.width) + size_t(x)) * 4 + 3];
                a = std::max(a, cov);  // touching glyphs overlap, they do not add up
            }
        }
    }
    return img;
}

// The cache owns the face. The pointer stays good until the Library goes, since a rehash moves map
// nodes and not the Face itself.
Face* faceForPath(const std::string& path) {
    Library& lib = library();
    if (auto it = lib.faces.find(path); it != lib.faces.end()) return it->second.get();
    std::unique_ptr<Face> face;
    std::vector<uint8_t> bytes;
    if (lib.lib && readWholeFile(path, bytes, 32u << 20) && !bytes.empty()) {
        face.reset(new Face());
        face->impl_ = std::make_unique<Face::Impl>();
        // The bytes must reach their final home before FreeType is given their address.
        face->impl_->bytes = std::move(bytes);
        FT_Face f = nullptr;
        if (FT_New_Memory_Face(lib.lib, face->impl_->bytes.data(), FT_Long(face->impl_->bytes.size()), 0, &f) != 0 ||
            !f) {
            face.reset();
        } else {
            face->impl_->face = f;
            FT_Select_Charmap(f, FT_ENCODING_UNICODE);
        }
    }
    Face* raw = face.get();
    lib.faces[path] = std::move(face);
    return raw;
}

}  // namespace eng::font
