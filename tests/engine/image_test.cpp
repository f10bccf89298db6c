/*
 * Checks the PNG, JPEG and WebP decoders against files built in memory, so the expected pixels are
 * known without any picture on disk. Small writers make ordinary files, files in formats the
 * engine's own encoder does not produce, and headers that claim sizes their data cannot back. The
 * tests then decode these either through decodeImage, which picks a decoder by signature, or
 * through one decoder directly, and compare pixels or a fragment of the error text. The last tests
 * cut, flip and randomise valid samples; there a result must be either a complete picture or an
 * error with no pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "eng/image.h"
#include "jpeg_writer.h"
#include "webp_writer.h"

namespace {

using eng::DecodeLimits;
using eng::DecodeResult;
using eng::Image;
using Bytes = std::vector<uint8_t>;

// Every pixel distinct enough that a swapped channel, row or flip shows.
Image makePattern(int w, int h) {
    // Values wrap at 256, which is harmless because the same bytes serve as both input and
    // expectation. Pixel (0, 0) is 0, 3, 5, 255, so all four channels differ from the first pixel
    // on.
    Image img{w, h, Bytes(size_t(w) * h * 4)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &img.rgba[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x * 7 + y);
            p[1] = uint8_t(y * 11 + 3);
            p[2] = uint8_t(x * y + 5);
            p[3] = uint8_t(255 - (x + 2 * y));
        }
    }
    return img;
}

using df::testing::encodeWebpLossless;

Bytes webpOf(const Image& img, int effort = 4) { return encodeWebpLossless(img.width, img.height, img.rgba, effort); }

using df::testing::componentsOf;
using df::testing::encodeJpeg;
using df::testing::JpegKind;
using df::testing::JpegRecipe;

// Four flat quadrants, so colours can be checked away from the edges compression blurs.
// CMYK is stored inverted, the Adobe way: the stored value of C equals the red it leaves.
struct Quadrants {
    // Gray uses one of the four bytes, RGB three and CMYK all four; the rest stay zero and are not
    // copied into the file.
    uint8_t samples[4][4];  // per quadrant, in the file's colour space
    uint8_t rgb[4][3];      // what the decoder should show
};

Quadrants quadrantsFor(JpegKind k) {
    switch (k) {
        case JpegKind::Rgb:
            return {{{230, 20, 20}, {20, 200, 30}, {30, 40, 220}, {250, 250, 250}},
                    {{230, 20, 20}, {20, 200, 30}, {30, 40, 220}, {250, 250, 250}}};
        case JpegKind::Gray:
            return {{{0}, {85}, {170}, {255}}, {{0, 0, 0}, {85, 85, 85}, {170, 170, 170}, {255, 255, 255}}};
        case JpegKind::Cmyk:
            // With inverted storage 255 means no ink. The last quadrant has no C, M or Y and a
            // stored K of 127, so it shows as the gray 127, 127, 127.
            return {{{255, 0, 0, 255}, {0, 255, 0, 255}, {255, 255, 255, 255}, {255, 255, 255, 127}},
                    {{255, 0, 0}, {0, 255, 0}, {255, 255, 255}, {127, 127, 127}}};
    }
    // Reached when k is none of the enumerators handled above; the table is then all zero.
    return {};
}

// Numbers the quadrants 0 top left, 1 top right, 2 bottom left, 3 bottom right. On a 1x1 picture
// both halves are 0, so the single pixel falls in quadrant 3.
int quadrantOf(int x, int y, int w, int h) { return (x >= w / 2 ? 1 : 0) + (y >= h / 2 ? 2 : 0); }

// Builds interleaved samples in the file's own colour space from the quadrant table, n bytes a
// pixel, and leaves the compression to encodeJpeg. Tests look up the matching rgb row of the same
// table for what should come back.
Bytes makeJpeg(const JpegRecipe& recipe) {
    const int n = componentsOf(recipe.kind);
    Quadrants q = quadrantsFor(recipe.kind);
    Bytes samples(size_t(recipe.width) * recipe.height * n);
    for (int y = 0; y < recipe.height; ++y) {
        for (int x = 0; x < recipe.width; ++x) {
            std::memcpy(&samples[(size_t(y) * recipe.width + x) * n],
                        q.samples[quadrantOf(x, y, recipe.width, recipe.height)], n);
        }
    }
    return encodeJpeg(recipe, samples);
}

// ---- a raw PNG writer for colour types and bit depths encodePng never produces

struct PngRecipe {
    const char* name;
    // These go to libpng unchanged, so they take its PNG_COLOR_TYPE and PNG_INTERLACE constants.
    // The pair of colour type and depth must be one that PNG permits.
    int colorType, bitDepth, interlace;
    int width, height;
    // paletteTrns writes kPaletteAlpha for the first two palette entries; grayTrns makes gray
    // level 0 the transparent key.
    bool paletteTrns = false, grayTrns = false;
    // Fills the file's samples for one pixel and the RGBA the decoder should return.
    std::function<void(int x, int y, unsigned samples[4], uint8_t expected[4])> pixel;
};

const png_color kPalette[4] = {{200, 10, 10}, {10, 200, 10}, {10, 10, 200}, {90, 90, 90}};
// Shorter than the palette on purpose of the format: PNG treats entries beyond the end of tRNS as
// opaque, so indices 2 and 3 must decode with alpha 255.
const png_byte kPaletteAlpha[2] = {0, 128};

// Samples stored per pixel, not channels after decoding: a palette pixel is one index. The default
// branch stands for RGBA.
int channelsOf(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        default: return 4;
    }
}

// The write callback for libpng. The io pointer must be the Bytes passed to png_set_write_fn;
// output arrives in pieces and is appended in order.
void appendBytes(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// Runs the recipe's pixel function once per pixel, packing its samples into PNG rows and
// collecting the RGBA the decoder must return in expected. The rows then go to libpng
// untransformed, so the file holds the packed bits as given.
Bytes writeRawPng(const PngRecipe& s, Bytes& expected) {
    const int channels = channelsOf(s.colorType);
    // Rounded up to whole bytes: 13 pixels of 1 bit give (13 + 7) / 8 = 2 bytes, the last three
    // bits being padding.
    const size_t rowBytes = (size_t(s.width) * channels * s.bitDepth + 7) / 8;
    std::vector<Bytes> rows(size_t(s.height), Bytes(rowBytes, 0));
    expected.assign(size_t(s.width) * s.height * 4, 0);
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            unsigned v[4] = {};
            s.pixel(x, y, v, &expected[(size_t(y) * s.width + x) * 4]);
            for (int c = 0; c < channels; ++c) {
                // The sample's offset in bits from the start of the row; bit / 8 picks the byte
                // and bit % 8 the place inside it.
                size_t bit = (size_t(x) * channels + c) * s.bitDepth;
                if (s.bitDepth == 16) {
                    // PNG stores 16-bit samples with the high byte first.
                    rows[y][bit / 8] = uint8_t(v[c] >> 8);
                    rows[y][bit / 8 + 1] = uint8_t(v[c]);
                } else {
                    // Samples fill a byte from its high end. For 2-bit pixel x = 1, bit is 2 and
                    // the shift is 8 - 2 - 2 = 4. The OR keeps neighbours already in the byte and
                    // relies on rows starting at zero; a sample must fit its depth or it would
                    // spill into them.
                    rows[y][bit / 8] |= uint8_t(v[c] << (8 - s.bitDepth - bit % 8));
                }
            }
        }
    }
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendBytes, nullptr);
    png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colorType, s.interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (s.colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, kPalette, 4);
    if (s.paletteTrns) png_set_tRNS(png, info, kPaletteAlpha, 2, nullptr);
    // All zero, so the transparent gray level is 0.
    png_color_16 grayKey{};
    if (s.grayTrns) png_set_tRNS(png, info, nullptr, 0, &grayKey);
    // libpng gets pointers into rows, not copies, so rows and ptrs must stay alive and unmoved
    // until png_write_png is done. The rows are full width even for Adam7; libpng splits them into
    // passes.
    std::vector<png_bytep> ptrs;
    for (Bytes& r : rows) ptrs.push_back(r.data());
    png_set_rows(png, info, ptrs.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A PNG claiming the given size: signature, IHDR, an empty IDAT and IEND, with correct CRCs.
Bytes pngClaiming(uint32_t w, uint32_t h) {
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // PNG integers are big-endian: 258 is written as 0, 0, 1, 2.
    auto be32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
    };
    auto chunk = [&](const char* type, Bytes body) {
        be32(uint32_t(body.size()));
        // The CRC covers the type and the body but not the length, so its start is noted after the
        // length is written. An offset is kept rather than a pointer because the inserts may
        // reallocate b.
        size_t start = b.size();
        b.insert(b.end(), type, type + 4);
        b.insert(b.end(), body.begin(), body.end());
        be32(uint32_t(crc32(0, b.data() + start, uInt(b.size() - start))));
    };
    Bytes ihdr;
    for (uint32_t v : {w, h}) {
        for (int s = 24; s >= 0; s -= 8) ihdr.push_back(uint8_t(v >> s));
    }
    // Bit depth 8, colour type 6 (RGBA), then compression, filter and interlace methods all 0.
    // With the two sizes this makes the 13 bytes of an IHDR body.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IDAT", {});
    chunk("IEND", {});
    return b;
}

// Overwrites the height and width of the first baseline frame header.
Bytes withJpegDimensions(Bytes jpeg, uint16_t w, uint16_t h) {
    // Starts after the two-byte start marker. From the 0xFF of the frame header come two marker
    // bytes, two of length and one of precision, so height is at offset 5 and width at 7, both
    // big-endian. The loop bound keeps those offsets inside the file.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = uint8_t(h >> 8);
            jpeg[i + 6] = uint8_t(h);
            jpeg[i + 7] = uint8_t(w >> 8);
            jpeg[i + 8] = uint8_t(w);
            return jpeg;
        }
    }
    // Fails the calling test and hands the bytes back unchanged; a progressive file, whose frame
    // header has another marker, would end here.
    ADD_FAILURE() << "no SOF0 marker";
    return jpeg;
}

// Holds a result to one of two shapes: positive sizes with exactly width * height * 4 bytes, or an
// error with no pixels at all. It does not ask which, so it suits damaged input that may still
// decode.
void expectWellFormed(const DecodeResult& r) {
    if (r.ok()) {
        EXPECT_GT(r.image.width, 0);
        EXPECT_GT(r.image.height, 0);
        EXPECT_EQ(r.image.rgba.size(), size_t(r.image.width) * r.image.height * 4);
    } else {
        EXPECT_TRUE(r.image.rgba.empty());
    }
}

// ---- PNG ---------------------------------------------------------------------------------------

TEST(ImagePng, EncodeDecodeRoundTripIsExact) {
    // Includes a single pixel, odd widths and a square, since the comparison below is byte for
    // byte, alpha included.
    const int sizes[][2] = {{1, 1}, {3, 2}, {17, 5}, {64, 64}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Image src = makePattern(w, h);
        Bytes png = eng::encodePng(src);
        ASSERT_FALSE(png.empty());
        DecodeResult r = eng::decodePng(png.data(), png.size());
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.image.width, w);
        EXPECT_EQ(r.image.height, h);
        EXPECT_EQ(r.image.rgba, src.rgba);
    }
}

TEST(ImagePng, EncodeRefusesImagesThatDoNotAddUp) {
    // A 2x2 picture needs 2 * 2 * 4 = 16 bytes, so 15 is refused for being short and 17 for being
    // long. The negative width comes with a nonempty buffer, so an empty one cannot be the reason
    // for its refusal.
    const Image bad[] = {
        {0, 0, {}},
        {2, 2, Bytes(15)},
        {-1, 4, Bytes(16)},
        {2, 2, Bytes(17)},
    };
    for (const Image& img : bad) EXPECT_TRUE(eng::encodePng(img).empty()) << img.width << "x" << img.height;
}

TEST(ImagePng, EveryColourTypeAndDepthBecomesRgba8) {
    // Each recipe's function gives both the stored samples and the RGBA they stand for, so the
    // widening, palette lookup and alpha rules are written out here independently of the decoder.
    const PngRecipe recipes[] = {
        {"gray 1-bit", PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE, 13, 3, false, false,
         [](int x, int y, unsigned s[4], uint8_t e[4]) {
             s[0] = (x + y) % 2;
             e[0] = e[1] = e[2] = uint8_t(s[0] * 255);
             e[3] = 255;
         }},
        {"gray 8-bit with a transparent key", PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE, 5, 4, false, true,
         [](int x, int y, unsigned s[4], uint8_t e[4]) {
             // Runs from 0 to 4 * 50 + 3 = 203 without wrapping, and is 0 just at (0, 0), so
             // exactly one pixel matches the transparent key.
             s[0] = unsigned(x * 50 + y);
             e[0] = e[1] = e[2] = uint8_t(s[0]);
             e[3] = s[0] == 0 ? 0 : 255;
         }},
        {"gray+alpha 8-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE, 6, 2, false, false,
         [](int x, int y, unsigned s[4], uint8_t e[4]) {
             s[0] = unsigned(x * 40);
             s[1] = unsigned(255 - y * 100);
             e[0] = e[1] = e[2] = uint8_t(s[0]);
             e[3] = uint8_t(s[1]);
         }},
        {"palette 2-bit with alpha", PNG_COLOR_TYPE_PALETTE, 2, PNG_INTERLACE_NONE, 7, 3, true, false,
         [](int x, int y, unsigned s[4], uint8_t e[4]) {
             // Indices 0 and 1 take alpha 0 and 128 from the tRNS table; 2 and 3 lie past its end
             // and are opaque.
             s[0] = unsigned(x + y) % 4;
             e[0] = kPalette[s[0]].red;
             e[1] = kPalette[s[0]].green;
             e[2] = kPalette[s[0]].blue;
             e[3] = s[0] < 2 ? kPaletteAlpha[s[0]] : 255;
         }},
        {"palette 8-bit", PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE, 4, 4, false, false,
         [](int x, int y, unsigned s[4], uint8_t e[4]) {
             s[0] = unsigned(x * y) % 4;
             e[0] = kPalette[s[0]].red;
             e[1] = kPalette[s[0]].green;
             e[2] = kPalette[s[0]].blue;
             e[3] = 255;
         }},
        {"rgb 16-bit", PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_NONE, 5, 5, false, false,
         [](int x, int y, unsigned s[4], uint8_t e[4]) {
             // b * 257 has equal bytes, so scaling to 8 bits must give b back exactly.
             const uint8_t b[3] = {uint8_t(x * 60), uint8_t(y * 30), uint8_t(x * y * 9)};
             for (int c = 0; c < 3; ++c) {
                 s[c] = b[c] * 257u;
                 e[c] = b[c];
             }
             e[3] = 255;
         }},
        {"rgba 8-bit interlaced", PNG_COLOR_TYPE_RGBA, 8, PNG_INTERLACE_ADAM7, 9, 7, false, false,
         [](int x, int y, unsigned s[4], uint8_t e[4]) {
             // The stored sample and the expected byte get the same value, already reduced below
             // 256, so any difference after decoding comes from the order of the interlaced pixels
             // or channels.
             for (int c = 0; c < 4; ++c) e[c] = uint8_t(s[c] = unsigned(x * 13 + y * 29 + c * 61) % 256);
         }},
    };
    for (const PngRecipe& s : recipes) {
        SCOPED_TRACE(s.name);
        Bytes expected;
        Bytes file = writeRawPng(s, expected);
        // Goes through decodeImage rather than decodePng, so these unusual files also pass the
        // choice by signature.
        DecodeResult r = eng::decodeImage(file.data(), file.size());
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.image.width, s.width);
        EXPECT_EQ(r.image.height, s.height);
        EXPECT_EQ(r.image.rgba, expected);
    }
}

TEST(ImagePng, HeadersClaimingImpossibleSizesFailBeforeDecoding) {
    // The error fragment tells who refused: "over the limit" is the pixel cap, which 4097 * 4097 =
    // 16,785,409 already passes under the default limits, while "IHDR" is a header that was itself
    // rejected.
    const struct {
        uint32_t w, h;
        const char* error;
    } cases[] = {
        {100000, 100000, "over the limit"},
        {4097, 4097, "over the limit"},
        {1u << 30, 1, "IHDR"},  // past the per-side cap libpng enforces for us
        {0, 5, "IHDR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Bytes b = pngClaiming(c.w, c.h);
        DecodeResult r = eng::decodePng(b.data(), b.size());
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
    // The same file at a sane size gets past the header and fails on its empty pixel data.
    Bytes sane = pngClaiming(4, 4);
    DecodeResult r = eng::decodePng(sane.data(), sane.size());
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error.find("over the limit"), std::string::npos) << r.error;
}

// ---- JPEG --------------------------------------------------------------------------------------

TEST(ImageJpeg, DecodesAtTheRightSizeWithRoughlyTheRightColours) {
    const JpegRecipe recipes[] = {
        {37, 23, JpegKind::Rgb, false}, {40, 32, JpegKind::Rgb, true},   {19, 30, JpegKind::Gray, false},
        {24, 24, JpegKind::Gray, true}, {24, 16, JpegKind::Cmyk, false}, {1, 1, JpegKind::Rgb, false},
    };
    for (const JpegRecipe& s : recipes) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " kind " + std::to_string(int(s.kind)) +
                     (s.progressive ? " progressive" : ""));
        Bytes file = makeJpeg(s);
        DecodeResult r = eng::decodeImage(file.data(), file.size());
        ASSERT_TRUE(r.ok()) << r.error;
        ASSERT_EQ(r.image.width, s.width);
        ASSERT_EQ(r.image.height, s.height);
        ASSERT_EQ(r.image.rgba.size(), size_t(s.width) * s.height * 4);
        Quadrants q = quadrantsFor(s.kind);
        // The quarter points lie inside the quadrants. A 37x23 picture is split at x = 18 and y =
        // 11 and sampled at x = 9 and 27, y = 5 and 17. For 1x1 all four samples are the same
        // pixel.
        const int xs[2] = {s.width / 4, (3 * s.width) / 4}, ys[2] = {s.height / 4, (3 * s.height) / 4};
        for (int x : xs) {
            for (int y : ys) {
                const uint8_t* px = &r.image.rgba[(size_t(y) * s.width + x) * 4];
                const uint8_t* want = q.rgb[quadrantOf(x, y, s.width, s.height)];
                // JPEG is lossy, so a channel may be off by up to 16; alpha does not come from the
                // file and must be exactly 255.
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(px[c], want[c], 16) << "at " << x << "," << y << " channel " << c;
                EXPECT_EQ(px[3], 255);
            }
        }
    }
}

TEST(ImageJpeg, HeadersClaimingImpossibleSizesFail) {
    // Has to be a baseline file, because withJpegDimensions looks for that frame marker. The
    // header is changed while the scan still describes 16x16 pixels.
    Bytes base = makeJpeg({16, 16});
    const struct {
        uint16_t w, h;
        const char* error;
    } cases[] = {
        {65000, 65000, "over the limit"}, {4097, 4096, "over the limit"},    {16, 0, "Empty JPEG image"},
        {0, 16, "Empty JPEG image"},      {2000, 2000, "Corrupt JPEG data"},  // allowed size, but the scan holds far
                                                                              // too little data
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Bytes b = withJpegDimensions(base, c.w, c.h);
        DecodeResult r = eng::decodeJpeg(b.data(), b.size());
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
}

// ---- limits and dispatch -----------------------------------------------------------------------

// ---- WebP ---------------------------------------------------------------------------------------

// Pictures whose every byte a re-encoding could lose: colour under fully transparent pixels,
// alpha at every level, single pixels and odd sizes.
Image transparentColours(int w, int h) {
    Image img = makePattern(w, h);
    // Every third pixel is fully transparent but keeps its colour; the others take their pixel
    // index modulo 256 as alpha. Level 3 is skipped at pixel 3, which is a third one, but appears
    // at pixel 259, so a 33x31 picture holds all 256 levels.
    for (size_t i = 0; i < img.rgba.size(); i += 4) img.rgba[i + 3] = uint8_t((i / 4) % 3 == 0 ? 0 : i / 4);
    return img;
}
Image opaque(int w, int h) {
    Image img = makePattern(w, h);
    // Begins at 3 to touch the alpha byte of each pixel and leave its colour alone.
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

TEST(ImageWebp, ALosslessPictureDecodesToThePixelsOfItsPng) {
    // The effort values vary along with the pictures because a lossless encoder may change the
    // file size with effort but not the pixels.
    const struct {
        const char* name;
        Image image;
        int effort;
    } cases[] = {
        {"one pixel", makePattern(1, 1), 9},
        {"odd sizes", makePattern(17, 5), 9},
        {"colour under transparency", transparentColours(33, 31), 9},
        {"opaque", opaque(64, 48), 9},
        {"quick effort", transparentColours(40, 40), 0},
        {"wide", makePattern(300, 2), 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes png = eng::encodePng(c.image);
        const Bytes webp = webpOf(c.image, c.effort);
        ASSERT_FALSE(webp.empty());
        EXPECT_TRUE(eng::isWebpSignature(webp.data(), webp.size()));
        const DecodeResult fromPng = eng::decodeImage(png.data(), png.size());
        const DecodeResult fromWebp = eng::decodeImage(webp.data(), webp.size());
        ASSERT_TRUE(fromPng.ok()) << fromPng.error;
        ASSERT_TRUE(fromWebp.ok()) << fromWebp.error;
        EXPECT_EQ(fromWebp.image.width, c.image.width);
        EXPECT_EQ(fromWebp.image.height, c.image.height);
        // Compared with the PNG's pixels and then with the source, so two decoders sharing the
        // same mistake would still be caught.
        EXPECT_TRUE(fromWebp.image.rgba == fromPng.image.rgba);
        EXPECT_TRUE(fromWebp.image.rgba == c.image.rgba);
        // The size from the header alone, as pictures looked for ahead are measured.
        int w = 0, h = 0;
        // Passes at most the first 30 bytes, so the size has to come from the header. Very small
        // files may be shorter than that, hence the min.
        ASSERT_TRUE(eng::imageDimensions(webp.data(), std::min<size_t>(webp.size(), 30), w, h));
        EXPECT_EQ(w, c.image.width);
        EXPECT_EQ(h, c.image.height);
    }
}

// Each case starts from a small valid file and sets a limit right at or just below what it needs.
// The fragment looked for in the error shows that the intended cap stopped it and not another one.
TEST(ImageLimits, EachCapIsEnforced) {
    const Bytes png64 = eng::encodePng(makePattern(64, 64));
    const Bytes jpeg64 = makeJpeg({64, 64});
    const Bytes progressive = makeJpeg({64, 64, JpegKind::Rgb, true});
    // 1100 * 1000 = 1,100,000 pixels: within the default limits but over the pixel cap of
    // networkPhoto, which the two large photo cases rely on.
    const Bytes widePhoto = makeJpeg({1100, 1000, JpegKind::Gray, false, 50});
    const Bytes webp64 = webpOf(makePattern(64, 64));
    // Starts from the default limits and lets the caller change one, so the other caps keep their
    // defaults and cannot be what a case trips over by accident.
    auto with = [](auto change) {
        DecodeLimits l;
        change(l);
        return l;
    };
    struct Case {
        const char* name;
        // A reference, so the files above must outlive the cases; as locals of the same test
        // declared earlier, they do.
        const Bytes& file;
        DecodeLimits limits;
        const char* error;  // nullptr: must decode
    };
    // The pixel cap is inclusive: a 64x64 file passes at 4096 and fails at 4095. The memory cases
    // allow 64 * 64 * 4 = 16,384 bytes, exactly the RGBA output, and must still fail, so the
    // decoders' budget counts more than the output. The scan cap of 1 must not hinder a baseline
    // file, whose data comes in one scan.
    const Case cases[] = {
        {"png at the pixel cap", png64, with([](DecodeLimits& l) { l.maxPixels = 64 * 64; }), nullptr},
        {"png over the pixel cap", png64, with([](DecodeLimits& l) { l.maxPixels = 64 * 64 - 1; }), "over the limit"},
        {"jpeg at the pixel cap", jpeg64, with([](DecodeLimits& l) { l.maxPixels = 64 * 64; }), nullptr},
        {"jpeg over the pixel cap", jpeg64, with([](DecodeLimits& l) { l.maxPixels = 64 * 64 - 1; }), "over the limit"},
        {"png over the input cap", png64, with([&](DecodeLimits& l) { l.maxInputBytes = png64.size() - 1; }),
         "input limit"},
        {"jpeg over the input cap", jpeg64, with([&](DecodeLimits& l) { l.maxInputBytes = jpeg64.size() - 1; }),
         "input limit"},
        {"png over the memory cap", png64, with([](DecodeLimits& l) { l.maxMemoryBytes = 64 * 64 * 4; }), "needs more"},
        {"jpeg over the memory cap", jpeg64, with([](DecodeLimits& l) { l.maxMemoryBytes = 64 * 64 * 4; }),
         "needs about"},
        {"progressive over the scan cap", progressive, with([](DecodeLimits& l) { l.maxScans = 3; }), "scan count"},
        {"progressive under the default caps", progressive, {}, nullptr},
        {"baseline with a one-scan cap", jpeg64, with([](DecodeLimits& l) { l.maxScans = 1; }), nullptr},
        {"large photo within the default caps", widePhoto, {}, nullptr},
        {"large photo against network caps", widePhoto, DecodeLimits::networkPhoto(), "over the limit"},
        {"webp at the pixel cap", webp64, with([](DecodeLimits& l) { l.maxPixels = 64 * 64; }), nullptr},
        {"webp over the pixel cap", webp64, with([](DecodeLimits& l) { l.maxPixels = 64 * 64 - 1; }), "over the limit"},
        {"webp over the input cap", webp64, with([&](DecodeLimits& l) { l.maxInputBytes = webp64.size() - 1; }),
         "input limit"},
        {"webp over the memory cap", webp64, with([](DecodeLimits& l) { l.maxMemoryBytes = 64 * 64 * 4; }),
         "needs more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeResult r = eng::decodeImage(c.file.data(), c.file.size(), c.limits);
        if (c.error) {
            EXPECT_FALSE(r.ok());
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
            EXPECT_TRUE(r.image.rgba.empty());
        } else {
            EXPECT_TRUE(r.ok()) << r.error;
        }
    }
}

TEST(ImageDispatch, PicksTheDecoderBySignature) {
    const Bytes png = eng::encodePng(makePattern(3, 3));
    const Bytes jpeg = makeJpeg({8, 8});
    const Bytes webp = webpOf(makePattern(3, 3));
    // A GIF signature and the start of its header: a real picture format, but none of the three
    // that decodeImage knows.
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    EXPECT_TRUE(eng::decodeImage(png.data(), png.size()).ok());
    EXPECT_TRUE(eng::decodeImage(jpeg.data(), jpeg.size()).ok());
    EXPECT_TRUE(eng::decodeImage(webp.data(), webp.size()).ok());
    DecodeResult unknown = eng::decodeImage(gif.data(), gif.size());
    EXPECT_NE(unknown.error.find("unknown image format"), std::string::npos) << unknown.error;
    // Empty input is refused with a null pointer and, on the next line, with a valid pointer and
    // length 0, so the length has to be checked before the first byte is read.
    EXPECT_FALSE(eng::decodeImage(nullptr, 0).ok());
    EXPECT_FALSE(eng::decodeImage(png.data(), 0).ok());
    // Each decoder also refuses the other's bytes on its own.
    EXPECT_NE(eng::decodePng(jpeg.data(), jpeg.size()).error.find("signature"), std::string::npos);
    EXPECT_NE(eng::decodeJpeg(png.data(), png.size()).error.find("signature"), std::string::npos);
    EXPECT_NE(eng::decodeWebp(png.data(), png.size()).error.find("signature"), std::string::npos);
    // A RIFF file of another kind is no WebP.
    Bytes wave = webp;
    // Bytes 8 to 11 of a RIFF file name its kind. The RIFF tag and the length before them stay as
    // they were, so this catches a check that looks at the first four bytes alone.
    std::memcpy(wave.data() + 8, "WAVE", 4);
    EXPECT_NE(eng::decodeImage(wave.data(), wave.size()).error.find("unknown image format"), std::string::npos);
}

// ---- hostile input ------------------------------------------------------------------------------

struct Sample {
    const char* name;
    Bytes bytes;
    // How many leading bytes identify the format: 8 for PNG, 3 for JPEG, and 12 for WebP, whose
    // RIFF tag, length and kind are all needed.
    size_t signatureLength;
};

std::vector<Sample> hostileSamples() {
    return {
        {"png", eng::encodePng(makePattern(8, 8)), 8},
        {"interlaced png",
         [] {
             // writeRawPng insists on filling an expectation, but the hostile tests compare no
             // pixels. The recipe below leaves its expected argument alone, so this stays zero.
             Bytes unused;
             PngRecipe s{"",
                         PNG_COLOR_TYPE_RGBA,
                         8,
                         PNG_INTERLACE_ADAM7,
                         6,
                         6,
                         false,
                         false,
                         [](int x, int y, unsigned v[4], uint8_t*) { v[0] = v[1] = v[2] = v[3] = unsigned(x * y); }};
             return writeRawPng(s, unused);
         }(),
         8},
        {"baseline jpeg", makeJpeg({16, 16}), 3},
        {"progressive jpeg", makeJpeg({16, 16, JpegKind::Rgb, true}), 3},
        {"gray jpeg", makeJpeg({9, 9, JpegKind::Gray}), 3},
        {"lossless webp", webpOf(transparentColours(8, 8)), 12},
    };
}

TEST(ImageHostile, EveryTruncationFailsCleanly) {
    for (const Sample& s : hostileSamples()) {
        SCOPED_TRACE(s.name);
        // The whole file must decode first; otherwise failures of its prefixes would prove nothing
        // about truncation.
        ASSERT_TRUE(eng::decodeImage(s.bytes.data(), s.bytes.size()).ok());
        for (size_t n = 0; n < s.bytes.size(); ++n) {
            // A copy of exactly n bytes, so reading past it is a heap overflow the sanitizer sees.
            Bytes cut(s.bytes.begin(), s.bytes.begin() + n);
            // The empty prefix goes in as a null pointer, which covers that case along with the
            // cuts.
            DecodeResult r = eng::decodeImage(cut.empty() ? nullptr : cut.data(), n);
            ASSERT_FALSE(r.ok()) << "prefix of " << n << " bytes decoded";
            EXPECT_TRUE(r.image.rgba.empty());
            // Once the signature is complete the format is known, so the error must say the file
            // is truncated. Shorter prefixes just have to fail, whatever the message.
            if (n >= s.signatureLength) {
                EXPECT_NE(r.error.find("truncated"), std::string::npos) << n << ": " << r.error;
            }
        }
    }
}

TEST(ImageHostile, BitFlipsAndGarbageNeverCrash) {
    // A fixed seed makes the damage the same on each run, since the standard defines the output of
    // mt19937; a failure can be repeated.
    std::mt19937 rng(20240611);
    for (const Sample& s : hostileSamples()) {
        SCOPED_TRACE(s.name);
        for (int round = 0; round < 300; ++round) {
            Bytes b = s.bytes;
            int flips = 1 + int(rng() % 8);
            // Flips one bit at a time, between one and eight times. Two flips may hit the same bit
            // and cancel out, and some damage leaves a file decodable, so the outcome is checked
            // for shape and not for failure.
            for (int i = 0; i < flips; ++i) b[rng() % b.size()] ^= uint8_t(1u << (rng() % 8));
            expectWellFormed(eng::decodeImage(b.data(), b.size()));
        }
        for (int round = 0; round < 100; ++round) {
            // The real signature followed by noise reaches past the format check.
            Bytes b(s.bytes.begin(), s.bytes.begin() + s.signatureLength);
            // Adds 0 to 599 bytes of noise. With none, the bare signature is decoded, and that has
            // to fail too.
            b.resize(s.signatureLength + rng() % 600);
            for (size_t i = s.signatureLength; i < b.size(); ++i) b[i] = uint8_t(rng());
            DecodeResult r = eng::decodeImage(b.data(), b.size());
            // Unlike the flipped files, a signature followed by noise is required to fail, and
            // then to carry no pixels.
            EXPECT_FALSE(r.ok());
            expectWellFormed(r);
        }
    }
}

}  // namespace
