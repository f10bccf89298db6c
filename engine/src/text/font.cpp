#include "text/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/context_impl.h"
#include "eng/file_utils.h"

namespace eng::font {

namespace {
constexpr char32_t kReplacement = 0xFFFD;
constexpr float kMaxPixelSize = 1024;
}  // namespace

struct Library {
    FT_Library lib = nullptr;
    // Null entries remember files that are not fonts, so they are read only once.
    std::unordered_map<std::string, std::unique_ptr<Face>> faces;
    std::vector<std::string> readWhenAskedFor;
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

bool isControl(char32_t c) { return c < 0x20 || c == 0x7F; }

// How far the pen moves between glyphs `prev` and `g`: 0 for a face without kerning.
float kerning(FT_Face f, FT_UInt prev, FT_UInt g) {
    FT_Vector d;
    if (!FT_HAS_KERNING(f) || !prev || !g || FT_Get_Kerning(f, prev, g, FT_KERNING_UNFITTED, &d) != 0) return 0;
    return float(d.x) / 64;
}
}  // namespace

std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    decodeUtf8(s, out);
    return out;
}

void decodeUtf8(std::string_view s, std::u32string& out) {
    out.clear();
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
            cp = cp << 6 | (c & 0x3F);
        }
        if (!ok || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            // Only the lead byte is consumed: what follows gets its own chance.
            out += kReplacement;
            ++i;
            continue;
        }
        out += cp;
        i += len;
    }
}

namespace {

// A glyph as measuring and rasterising found it at one size: both loads are made once.
struct CachedGlyph {
    FT_UInt index = 0;
    bool measured = false, measureLoaded = false;
    float measureAdvance = 0;
    bool rasterised = false, renderLoaded = false;
    float renderAdvance = 0;
    int left = 0, top = 0, width = 0, rows = 0;
    std::vector<uint8_t> coverage;  // width × rows, 0..255; empty when there is nothing to draw
};

// Kerning by the pair of glyph indices, in a table of fixed size where a pair takes the
// slot of the one before it: a changing score asks for the same few pairs again and again,
// and a pair not seen yet costs a FreeType call, not an allocation.
struct KernSlot {
    uint64_t pair = 0;  // 0: empty (a pair with glyph 0 is never looked up)
    float value = 0;
};
constexpr size_t kKernSlotBits = 9;

size_t kernSlot(uint64_t pair) { return size_t((pair * 0x9E3779B97F4A7C15ull) >> (64 - kKernSlotBits)); }

struct SizeCache {
    float px = 0;
    bool ok = false;
    float ascender = 0, descender = 0;
    std::unordered_map<char32_t, CachedGlyph> glyphs;
    std::vector<KernSlot> kerning = std::vector<KernSlot>(size_t(1) << kKernSlotBits);
};

// Enough for every digit and letter a game shows at several sizes; text beyond it (a
// long list of names) starts the size's cache afresh.
constexpr size_t kMaxCachedGlyphs = 1024;

}  // namespace

struct Face::Impl {
    FT_Face face = nullptr;
    std::vector<uint8_t> bytes;  // FreeType reads memory faces in place
    float size = -1;
    float ascender = 0, descender = 0;  // pixels at `size`, descender negative
    std::vector<SizeCache> sizes;

    // The cache of a pixel size (clamped as setSize clamps it), null when the face cannot
    // take that size.
    SizeCache* at(Face& face, float px) {
        if (!std::isfinite(px) || px <= 0) return nullptr;
        px = std::min(px, kMaxPixelSize);
        for (SizeCache& c : sizes)
            if (c.px == px) return c.ok ? &c : nullptr;
        SizeCache c;
        c.px = px;
        c.ok = face.setSize(px);
        c.ascender = ascender;
        c.descender = descender;
        sizes.push_back(std::move(c));
        return sizes.back().ok ? &sizes.back() : nullptr;
    }
    void use(Face& face, const SizeCache& c) {
        if (size != c.px) face.setSize(c.px);
    }
    CachedGlyph& glyph(SizeCache& c, char32_t code) {
        if (c.glyphs.size() >= kMaxCachedGlyphs && !c.glyphs.count(code)) c.glyphs.clear();
        auto [it, fresh] = c.glyphs.try_emplace(code);
        if (fresh) it->second.index = FT_Get_Char_Index(face, code);
        return it->second;
    }
    float kern(Face& f, SizeCache& c, FT_UInt prev, FT_UInt g) {
        if (!FT_HAS_KERNING(face) || !prev || !g) return 0;
        const uint64_t pair = uint64_t(prev) << 32 | g;
        KernSlot& slot = c.kerning[kernSlot(pair)];
        if (slot.pair == pair) return slot.value;
        use(f, c);
        slot = {pair, kerning(face, prev, g)};
        return slot.value;
    }
};

Face::~Face() {
    if (impl_ && impl_->face) FT_Done_Face(impl_->face);
}

bool Face::hasKerning() const { return FT_HAS_KERNING(impl_->face); }

bool Face::covers(const std::u32string& text) const {
    for (const char32_t c : text) {
        if (c != U'\n' && FT_Get_Char_Index(impl_->face, FT_ULong(c)) == 0) return false;
    }
    return true;
}

size_t Face::cachedGlyphs() const {
    size_t n = 0;
    for (const SizeCache& c : impl_->sizes) n += c.glyphs.size();
    return n;
}

bool Face::setSize(float px) {
    if (!std::isfinite(px) || px <= 0) return false;
    px = std::min(px, kMaxPixelSize);
    if (px == impl_->size) return true;
    FT_Face f = impl_->face;
    if (FT_IS_SCALABLE(f)) {
        if (FT_Set_Char_Size(f, 0, FT_F26Dot6(std::lround(px * 64)), 72, 72) != 0) return false;
        // Unrounded design metrics: the size FreeType reports is hinted to whole pixels.
        const float k = px / float(f->units_per_EM ? f->units_per_EM : 1);
        impl_->ascender = float(f->ascender) * k;
        impl_->descender = float(f->descender) * k;
    } else {
        if (f->num_fixed_sizes <= 0 || FT_Select_Size(f, 0) != 0) return false;
        impl_->ascender = float(f->size->metrics.ascender) / 64;
        impl_->descender = float(f->size->metrics.descender) / 64;
    }
    impl_->size = px;
    return true;
}

TextMetrics Face::measure(const std::u32string& text, float pixelSize) {
    TextMetrics m;
    SizeCache* c = impl_->at(*this, pixelSize);
    if (!c) return m;
    FT_Face f = impl_->face;
    m.ascender = c->ascender;
    m.lineHeight = c->ascender - c->descender;
    float pen = 0;
    FT_UInt prev = 0;
    for (char32_t ch : text) {
        if (ch == U'\n') {
            m.width = std::max(m.width, pen);
            pen = 0;
            prev = 0;
            ++m.lines;
            continue;
        }
        if (isControl(ch)) continue;
        CachedGlyph& g = impl_->glyph(*c, ch);
        pen += impl_->kern(*this, *c, prev, g.index);
        if (!g.measured) {
            impl_->use(*this, *c);
            g.measured = true;
            g.measureLoaded =
                FT_Load_Glyph(f, g.index, FT_LOAD_NO_HINTING | (FT_IS_SCALABLE(f) ? FT_LOAD_NO_BITMAP : 0)) == 0;
            if (g.measureLoaded)
                g.measureAdvance =
                    FT_IS_SCALABLE(f) ? float(f->glyph->linearHoriAdvance) / 65536 : float(f->glyph->advance.x) / 64;
        }
        if (g.measureLoaded) pen += g.measureAdvance;
        prev = g.index;
    }
    m.width = std::max(m.width, pen);
    return m;
}

Image Face::render(const std::u32string& text, float pixelSize, int maxSide) {
    Image img;
    render(text, pixelSize, img, maxSide);
    return img;
}

void Face::render(const std::u32string& text, float pixelSize, Image& img, int maxSide) {
    const TextMetrics m = measure(text, pixelSize);
    img.width = img.height = 0;
    img.rgba.clear();
    if (m.lineHeight <= 0) return;
    SizeCache* c = impl_->at(*this, pixelSize);
    if (!c) return;
    img.width = std::clamp(int(std::ceil(m.width - 1e-3f)), 1, maxSide);
    img.height = std::clamp(int(std::ceil(m.lineHeight * float(m.lines) - 1e-3f)), 1, maxSide);
    const size_t bytes = size_t(img.width) * size_t(img.height) * 4;
    // Grown, it takes room for twice as much: a label whose text widens re-renders in place.
    if (img.rgba.capacity() != 0 && img.rgba.capacity() < bytes) img.rgba.reserve(2 * bytes);
    img.rgba.assign(bytes, 255);
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 0;

    FT_Face f = impl_->face;
    float pen = 0, baseline = m.ascender;
    FT_UInt prev = 0;
    for (char32_t ch : text) {
        if (ch == U'\n') {
            pen = 0;
            prev = 0;
            baseline += m.lineHeight;
            continue;
        }
        if (isControl(ch)) continue;
        CachedGlyph& g = impl_->glyph(*c, ch);
        pen += impl_->kern(*this, *c, prev, g.index);
        prev = g.index;
        if (!g.rasterised) {
            impl_->use(*this, *c);
            g.rasterised = true;
            // Light hinting keeps the horizontal metrics the measurement used.
            g.renderLoaded = FT_Load_Glyph(f, g.index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0;
            if (g.renderLoaded) {
                const FT_GlyphSlot slot = f->glyph;
                const FT_Bitmap& bm = slot->bitmap;
                g.left = slot->bitmap_left;
                g.top = slot->bitmap_top;
                g.renderAdvance =
                    FT_IS_SCALABLE(f) ? float(slot->linearHoriAdvance) / 65536 : float(slot->advance.x) / 64;
                const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
                if (bm.buffer && (mono || bm.pixel_mode == FT_PIXEL_MODE_GRAY)) {
                    g.width = int(bm.width);
                    g.rows = int(bm.rows);
                    g.coverage.resize(size_t(g.width) * size_t(g.rows));
                    const int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
                    for (int r = 0; r < g.rows; ++r) {
                        const uint8_t* row = bm.buffer + size_t(bm.pitch >= 0 ? r : g.rows - 1 - r) * size_t(pitch);
                        for (int col = 0; col < g.width; ++col) {
                            g.coverage[size_t(r) * size_t(g.width) + size_t(col)] =
                                mono ? ((row[col >> 3] >> (7 - (col & 7))) & 1 ? 255 : 0)
                                     : uint8_t(bm.num_grays == 256 || bm.num_grays <= 1
                                                   ? row[col]
                                                   : row[col] * 255 / (bm.num_grays - 1));
                        }
                    }
                }
            }
        }
        if (!g.renderLoaded) continue;
        const int x0 = int(std::lround(pen)) + g.left;
        const int y0 = int(std::lround(baseline)) - g.top;
        pen += g.renderAdvance;
        for (int r = 0; r < g.rows; ++r) {
            const int y = y0 + r;
            if (y < 0 || y >= img.height) continue;
            const uint8_t* cov = &g.coverage[size_t(r) * size_t(g.width)];
            for (int col = 0; col < g.width; ++col) {
                const int x = x0 + col;
                if (x < 0 || x >= img.width) continue;
                uint8_t& a = img.rgba[(size_t(y) * size_t(img.width) + size_t(x)) * 4 + 3];
                a = std::max(a, cov[col]);  // touching glyphs overlap, they do not add up
            }
        }
    }
}

const std::vector<std::string>& readWhenAskedFor() { return library().readWhenAskedFor; }

Face* faceForPath(const std::string& path, bool ahead) {
    Library& lib = library();
    if (auto it = lib.faces.find(path); it != lib.faces.end()) return it->second.get();
    if (!ahead) lib.readWhenAskedFor.push_back(path);
    std::unique_ptr<Face> face;
    std::vector<uint8_t> bytes;
    if (lib.lib && readWholeFile(path, bytes, 32u << 20) && !bytes.empty()) {
        face.reset(new Face());
        face->impl_ = std::make_unique<Face::Impl>();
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
