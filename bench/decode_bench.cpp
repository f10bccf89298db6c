// Decode time of the picture formats at a typical tile-sheet / photo size: JPEG and PNG as the
// native sets ship them, lossless WebP as the browser's do, of the same pixels as the PNG.
#include <benchmark/benchmark.h>

#include <vector>

#include "eng/image.h"
#include "jpeg_writer.h"
#include "webp_writer.h"

namespace {

// At 256 a column or row index just fills a byte, so the gradients below run from 0 to 255 without
// repeating.
constexpr int kSide = 256;

// Smooth gradients with some texture, closer to art than flat fills or pure noise.
std::vector<uint8_t> pictureRgb() {
    std::vector<uint8_t> rgb(size_t(kSide) * kSide * 3);
    // The fixed seed gives the same bytes on each call, so the PNG and WebP fixtures match
    // although each builds its own picture.
    uint32_t noise = 12345;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            noise = noise * 1664525u + 1013904223u;
            uint8_t* p = &rgb[(size_t(y) * kSide + x) * 3];
            // The top four bits add 0 to 15 and the sum wraps: x = 250 plus 10 is 260, stored as
            // 4.
            p[0] = uint8_t(x + (noise >> 28));
            p[1] = uint8_t(y + (noise >> 29));
            p[2] = uint8_t((x ^ y) / 2 + 64);
        }
    }
    return rgb;
}

std::vector<uint8_t> makeJpeg() {
    return df::testing::encodeJpeg({kSide, kSide, df::testing::JpegKind::Rgb, false, 85}, pictureRgb());
}

eng::Image pictureRgba() {
    std::vector<uint8_t> rgb = pictureRgb();
    eng::Image img{kSide, kSide, std::vector<uint8_t>(size_t(kSide) * kSide * 4)};
    for (size_t i = 0; i < size_t(kSide) * kSide; ++i) {
        for (int c = 0; c < 3; ++c) img.rgba[i * 4 + c] = rgb[i * 3 + c];
        // i % kSide is the column, so alpha falls from 255 at the left edge to 0 at the right.
        img.rgba[i * 4 + 3] = uint8_t(255 - (i % kSide));
    }
    return img;
}

std::vector<uint8_t> makePng() { return eng::encodePng(pictureRgba()); }

std::vector<uint8_t> makeWebp() {
    const eng::Image img = pictureRgba();
    return df::testing::encodeWebpLossless(img.width, img.height, img.rgba);
}

void decodeLoop(benchmark::State& state, const std::vector<uint8_t>& file,
                eng::DecodeResult (*decode)(const uint8_t*, size_t, const eng::DecodeLimits&)) {
    // An untimed trial decode, since the loop below doesn't check its results and would otherwise
    // time a failure.
    if (file.empty() || !decode(file.data(), file.size(), {}).ok()) {
        state.SkipWithError("fixture did not decode");
        return;
    }
    for (auto _ : state) {
        // r dies at the end of each pass, so the time includes freeing the pixels.
        eng::DecodeResult r = decode(file.data(), file.size(), {});
        benchmark::DoNotOptimize(r.image.rgba.data());
    }
    // Counts encoded bytes, not pixels: a smaller file decoded in equal time shows a lower rate.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    state.counters["file_bytes"] = double(file.size());
}

void BM_DecodeJpeg256(benchmark::State& state) {
    // Static, as the library may call this several times while settling the iteration count; the
    // fixture is encoded once.
    static const std::vector<uint8_t> file = makeJpeg();
    decodeLoop(state, file, eng::decodeJpeg);
}
BENCHMARK(BM_DecodeJpeg256)->Unit(benchmark::kMicrosecond);

void BM_DecodePng256(benchmark::State& state) {
    static const std::vector<uint8_t> file = makePng();
    decodeLoop(state, file, eng::decodePng);
}
BENCHMARK(BM_DecodePng256)->Unit(benchmark::kMicrosecond);

void BM_DecodeWebpLossless256(benchmark::State& state) {
    static const std::vector<uint8_t> file = makeWebp();
    decodeLoop(state, file, eng::decodeWebp);
}
BENCHMARK(BM_DecodeWebpLossless256)->Unit(benchmark::kMicrosecond);

}  // namespace
