#pragma once
// TrueType faces through FreeType: measuring and rasterising single-style text.
// Faces are loaded once per resolved path and shared by every label.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "eng/image.h"

namespace eng::font {

// UTF-8 to code points; every byte that does not start or continue a valid sequence
// (overlong forms and surrogates included) becomes U+FFFD.
std::u32string decodeUtf8(std::string_view text);
// The same into `out`, whose storage is reused.
void decodeUtf8(std::string_view text, std::u32string& out);

struct TextMetrics {
    float width = 0;       // pixels: the widest line's pen advance, kerning included
    float lineHeight = 0;  // pixels: ascender minus descender
    float ascender = 0;    // pixels above the baseline
    int lines = 1;
};

class Face {
public:
    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    // Lines break at '\n'.
    TextMetrics measure(const std::u32string& text, float pixelSize);
    // White, coverage in alpha; the size is the measured extent rounded up, at least 1×1.
    // Wider or taller text than maxSide is cut off at maxSide.
    Image render(const std::u32string& text, float pixelSize, int maxSide = 4096);
    // The same into `out`, whose storage is reused.
    void render(const std::u32string& text, float pixelSize, Image& out, int maxSide = 4096);
    bool hasKerning() const;
    // Every character but line breaks has a glyph of its own.
    bool covers(const std::u32string& text) const;
    // Glyphs measured or rasterised so far, kept for every later text at their size.
    size_t cachedGlyphs() const;

private:
    friend Face* faceForPath(const std::string& path, bool ahead);
    Face() = default;
    bool setSize(float pixelSize);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The FreeType library with the faces it loaded: one per engine context, which owns it.
struct Library;
struct LibraryDeleter {
    void operator()(Library* library) const;
};
using LibraryPtr = std::unique_ptr<Library, LibraryDeleter>;
LibraryPtr makeLibrary();

// The face for a resolved file path, or null when it is not a font FreeType can read.
// Faces live as long as the current context. `ahead`: asked for before any label needs it.
Face* faceForPath(const std::string& path, bool ahead = false);
// Font files read as a label needed them, in that order: what no one asked for ahead.
const std::vector<std::string>& readWhenAskedFor();

}  // namespace eng::font
