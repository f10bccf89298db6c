// Checks the WebAssembly builds of the libraries the engine links: each one does real work on
// known input, and the error paths that unwind with longjmp come back to the caller.
//   third_party_check FONT.ttf      prints one line per check, then "N passed, N failed"
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>
#include <zlib.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "third_party_fixtures.h"

namespace {

int passed = 0;
int failed = 0;

// A failure is only counted, so the checks after it still run; main turns the count into the exit
// status.
void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok" : "FAIL", what.c_str());
    (ok ? passed : failed)++;
}

// Decoded pixels, rows top first and packed without padding. `at` does no bounds check: with width
// 5 and 4 channels, at(2, 1) is byte (1 * 5 + 2) * 4 = 28.
struct Picture {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<unsigned char> pixels;
    const unsigned char* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * channels]; }
};

struct PngReader {
    const unsigned char* data;
    size_t size;
    size_t pos;
};

void readPngBytes(png_structp png, png_bytep out, png_size_t n) {
    auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
    // `pos` never passes `size`, so the subtraction cannot wrap, as `pos + n` could. png_error
    // does not return: it goes through pngFail back to the setjmp in decodePng.
    if (n > r->size - r->pos) png_error(png, "truncated");
    std::memcpy(out, r->data + r->pos, n);
    r->pos += n;
}

void quietPngWarning(png_structp, png_const_charp) {}
// libpng requires that its error handler never returns.
[[noreturn]] void pngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

bool decodePng(const unsigned char* data, size_t size, Picture& pic) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, quietPngWarning);
    png_infop info = png_create_info_struct(png);
    PngReader reader{data, size, 0};
    std::vector<png_bytep> rows;
    // Has to be set before the first call that reads, since any libpng error from here on lands in
    // this branch with the value 1.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, readPngBytes);
    png_read_info(png, info);
    // Together these turn palette, grey, 16-bit and alpha-less pictures into 8-bit RGBA, which is
    // what makes the fixed 4 channels below right.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    // Applies the transforms to the row layout, so it follows all of them and precedes the row
    // reads.
    png_read_update_info(png, info);
    pic.width = static_cast<int>(png_get_image_width(png, info));
    pic.height = static_cast<int>(png_get_image_height(png, info));
    pic.channels = 4;
    pic.pixels.assign(static_cast<size_t>(pic.width) * pic.height * 4, 0);
    for (int y = 0; y < pic.height; ++y) rows.push_back(&pic.pixels[static_cast<size_t>(y) * pic.width * 4]);
    png_read_image(png, rows.data());
    // Reads on to the end chunk, so a stream that stops right after its pixels still fails.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// `mgr` must stay the first member: libjpeg hands back only a pointer to it, and jpegFail casts
// that to the whole struct to reach `jump`.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Replaces the library's default handler, which would end the process.
void jpegFail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
void jpegQuiet(j_common_ptr, int) {}

bool decodeJpeg(const unsigned char* data, size_t size, Picture& pic) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    // jpeg_std_error fills in every handler, so the two replacements come after it.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegQuiet;
    jpeg_create_decompress(&cinfo);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    // TRUE makes a stream that ends before any picture an error, which arrives through jpegFail.
    jpeg_read_header(&cinfo, TRUE);
    // jpeg_read_header picks a default here and jpeg_start_decompress acts on it, so the choice
    // belongs between the two.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    pic.width = static_cast<int>(cinfo.output_width);
    pic.height = static_cast<int>(cinfo.output_height);
    pic.channels = 3;
    pic.pixels.assign(static_cast<size_t>(pic.width) * pic.height * 3, 0);
    // jpeg_read_scanlines advances output_scanline itself, so it serves as both the loop counter
    // and the row index.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &pic.pixels[static_cast<size_t>(cinfo.output_scanline) * pic.width * 3];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// JPEG is lossy, so colours are compared with a margin, both ends included: 230 with a tolerance
// of 6 takes 224 to 236.
bool near(const unsigned char* px, int r, int g, int b, int tolerance) {
    return std::abs(px[0] - r) <= tolerance && std::abs(px[1] - g) <= tolerance && std::abs(px[2] - b) <= tolerance;
}

void checkZlib() {
    const char* text = "123456789";
    // The length 9 leaves out the string's terminator.
    check(crc32(0, reinterpret_cast<const Bytef*>(text), 9) == 0xCBF43926u, "zlib crc32 of the check string");

    std::string plain;
    // 2000 pieces of 6 characters make 12000 bytes that repeat every 42, so the packed size must
    // come out under 1200.
    for (int i = 0; i < 2000; ++i) plain += "tile" + std::to_string(i % 7) + ";";
    // Goes into compress2 as the room available and comes out as the bytes used; `backSize` works
    // the same way for uncompress.
    uLongf packedSize = compressBound(plain.size());
    std::vector<Bytef> packed(packedSize);
    bool ok =
        compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 9) == Z_OK;
    std::vector<Bytef> back(plain.size());
    uLongf backSize = back.size();
    ok = ok && uncompress(back.data(), &backSize, packed.data(), packedSize) == Z_OK;
    check(ok && backSize == plain.size() && std::memcmp(back.data(), plain.data(), backSize) == 0 &&
              packedSize < plain.size() / 10,
          "zlib round trip, " + std::to_string(plain.size()) + " -> " + std::to_string(packedSize) + " bytes");
}

void checkPng() {
    Picture pic;
    bool ok = decodePng(kPng5x3, sizeof kPng5x3, pic) && pic.width == 5 && pic.height == 3;
    for (int y = 0; ok && y < 3; ++y)
        for (int x = 0; ok && x < 5; ++x) {
            const unsigned char* px = pic.at(x, y);
            // Red and blue follow x, green and alpha follow y, so swapped channels, a flipped
            // picture or lost alpha would show. Pixel (4, 2) is 240, 200, 40, 155.
            ok = px[0] == 60 * x && px[1] == 100 * y && px[2] == 200 - 40 * x && px[3] == 255 - 50 * y;
        }
    check(ok, "libpng " PNG_LIBPNG_VER_STRING " decodes every pixel of a 5x3 RGBA picture");

    std::vector<unsigned char> damaged(kPng5x3, kPng5x3 + sizeof kPng5x3);
    // Offset 29 is the 8-byte signature, 8 bytes of chunk length and type, and 13 bytes of header
    // data. A bad checksum in this critical chunk is an error, not a warning.
    damaged[29] ^= 0x40;  // the IHDR checksum
    Picture ignored;
    check(!decodePng(damaged.data(), damaged.size(), ignored), "libpng rejects a damaged header through longjmp");
}

void checkWebp() {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba(5 * 3 * 4);
    // WebPGetInfo reads just the dimensions; the decode then fills 3 rows of 20 bytes, exactly the
    // 60 in `rgba`.
    bool ok = WebPGetInfo(kWebp5x3, sizeof kWebp5x3, &w, &h) && w == 5 && h == 3 &&
              WebPDecodeRGBAInto(kWebp5x3, sizeof kWebp5x3, rgba.data(), rgba.size(), 5 * 4) != nullptr;
    for (int y = 0; ok && y < 3; ++y)
        for (int x = 0; ok && x < 5; ++x) {
            const unsigned char* px = &rgba[size_t(y * 5 + x) * 4];
            ok = px[0] == 60 * x && px[1] == 100 * y && px[2] == 200 - 40 * x && px[3] == 255 - 50 * y;
        }
    check(ok, "libwebp decodes every pixel of the same picture as lossless WebP");
    // Only the last 6 bytes go, so the decoder has to notice the shortfall itself. `rgba` is
    // reused as scratch space.
    const std::vector<unsigned char> cut(kWebp5x3, kWebp5x3 + sizeof kWebp5x3 - 6);
    check(WebPDecodeRGBAInto(cut.data(), cut.size(), rgba.data(), rgba.size(), 5 * 4) == nullptr,
          "libwebp rejects a cut stream");
}

void checkJpeg() {
    Picture pic;
    bool ok = decodeJpeg(kJpeg32x16, sizeof kJpeg32x16, pic) && pic.width == 32 && pic.height == 16;
    // Both samples lie 11 pixels away from the columns where the halves meet, 15 and 16, clear of
    // any colour bleeding across that edge.
    ok = ok && near(pic.at(4, 8), 230, 30, 20, 6) && near(pic.at(27, 8), 20, 40, 220, 6);
    check(ok, "libjpeg-turbo decodes a 32x16 picture, red left and blue right");

    std::vector<unsigned char> cut(kJpeg32x16, kJpeg32x16 + 40);
    Picture ignored;
    check(!decodeJpeg(cut.data(), cut.size(), ignored), "libjpeg-turbo rejects a cut stream through longjmp");
}

void checkFreeType(const char* fontPath) {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    // FreeType returns 0 on success. The && chain stops at the first failure, so no call gets a
    // handle that was not made.
    bool ok = FT_Init_FreeType(&lib) == 0 && FT_New_Face(lib, fontPath, 0, &face) == 0;
    // A width of 0 means the same as the height. The rendered bitmap belongs to the face, so it is
    // measured before FT_Done_Face.
    ok = ok && FT_Set_Pixel_Sizes(face, 0, 48) == 0 && FT_Load_Char(face, 'O', FT_LOAD_RENDER) == 0;
    std::string what = "FreeType renders 'O' at 48 px";
    if (ok) {
        const FT_Bitmap& bm = face->glyph->bitmap;
        int ink = 0;
        // Rows are stepped by `pitch`, since they may be padded beyond `width`. Each pixel over
        // half coverage adds 1.
        for (unsigned y = 0; y < bm.rows; ++y)
            for (unsigned x = 0; x < bm.width; ++x) ink += bm.buffer[y * bm.pitch + x] > 128;
        const unsigned char centre = bm.buffer[(bm.rows / 2) * bm.pitch + bm.width / 2];
        // One column in from the edge, as the outermost may be only partly covered. In a 35x37
        // bitmap this is row 18, column 1, and the centre is row 18, column 17.
        const unsigned char leftEdge = bm.buffer[(bm.rows / 2) * bm.pitch + 1];
        what += ": " + std::to_string(bm.width) + "x" + std::to_string(bm.rows) + ", " + std::to_string(ink) +
                " inked pixels";
        // A ring: ink on its left side, none in its middle.
        ok = bm.width > 25 && bm.width < 45 && bm.rows > 25 && bm.rows < 45 && ink > 150 && centre == 0 &&
             leftEdge > 128;
    }
    check(ok, what);
    // The face goes before the library that owns it; either is null when its own step failed.
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
}

void checkPugixml() {
    pugi::xml_document doc;
    const char* xml = "<plist><dict><key>a</key><integer>3</integer><key>b</key><integer>7</integer></dict></plist>";
    bool ok = doc.load_string(xml);
    int sum = 0;
    // Walks only the `integer` children, skipping the keys between them: 3 + 7 = 10.
    for (pugi::xml_node n : doc.child("plist").child("dict").children("integer")) sum += n.text().as_int();
    check(ok && sum == 10, "pugixml reads a property list");

    pugi::xml_document bad;
    // `</plist>` arrives while `dict` is still open; pugixml reports this in its result and does
    // not throw.
    check(bad.load_string("<plist><dict></plist>").status == pugi::status_end_element_mismatch,
          "pugixml reports a mismatched element");
}

void checkJson() {
    // The last argument turns exceptions off, so bad input gives a discarded value. That is tested
    // first, because value() throws on anything but an object.
    const nlohmann::json j = nlohmann::json::parse(R"({"HighScore": 900, "names": ["a", "b"]})", nullptr, false);
    check(!j.is_discarded() && j.value("HighScore", 0) == 900 && j["names"].size() == 2,
          "nlohmann-json parses an object");
    check(nlohmann::json::parse("{\"HighScore\": ", nullptr, false).is_discarded(),
          "nlohmann-json discards a cut document without throwing");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: third_party_check FONT.ttf\n");
        // 2 marks wrong usage, apart from the 1 for failed checks.
        return 2;
    }
    checkZlib();
    checkPng();
    checkWebp();
    checkJpeg();
    checkFreeType(argv[1]);
    checkPugixml();
    checkJson();
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
