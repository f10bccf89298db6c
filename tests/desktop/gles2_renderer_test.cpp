// The GLES 2 renderer against hand-made render lists, read back from the frame it drew.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "alloc_counter.h"
#include "eng/context.h"
#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/texture.h"
#include "gl_fixture.h"

namespace {

const eng::Color4B kWhite{255, 255, 255, 255};
const Rgba kBlack{0, 0, 0, 255};

using Gles2Renderer = GlTest;

TEST_F(Gles2Renderer, UntexturedQuadCoversItsDesignRectangleWithALowerLeftOrigin) {
    eng::RenderList list;
    list.addQuad(makeQuad(0, 0, 32, 16, 0, {255, 0, 0, 255}));
    const eng::Image img = draw(list, {64, 64}, {64, 64});
    ASSERT_EQ(img.width, 64);
    ASSERT_EQ(img.height, 64);
    // Image rows run top first: the quad fills the bottom-left 32 x 16.
    EXPECT_TRUE(near(pixelAt(img, 0, 63), {255, 0, 0, 255})) << str(pixelAt(img, 0, 63));
    EXPECT_TRUE(near(pixelAt(img, 31, 48), {255, 0, 0, 255})) << str(pixelAt(img, 31, 48));
    EXPECT_TRUE(near(pixelAt(img, 32, 60), kBlack)) << str(pixelAt(img, 32, 60));
    EXPECT_TRUE(near(pixelAt(img, 10, 47), kBlack)) << str(pixelAt(img, 10, 47));
}

TEST_F(Gles2Renderer, TextureRowZeroIsTheTopAndOversizedRectanglesStretchTheEdges) {
    // Top row red | green, bottom row blue | white.
    renderer->uploadTexture(
        1, solidImage(2, 2, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}}));
    eng::RenderList list;
    list.addQuad(makeQuad(0, 0, 64, 64, 1, kWhite));
    eng::Image img = draw(list, {64, 64}, {64, 64});
    EXPECT_TRUE(near(pixelAt(img, 4, 4), {255, 0, 0, 255})) << str(pixelAt(img, 4, 4));
    EXPECT_TRUE(near(pixelAt(img, 60, 4), {0, 255, 0, 255})) << str(pixelAt(img, 60, 4));
    EXPECT_TRUE(near(pixelAt(img, 4, 60), {0, 0, 255, 255})) << str(pixelAt(img, 4, 60));
    EXPECT_TRUE(near(pixelAt(img, 60, 60), {255, 255, 255, 255})) << str(pixelAt(img, 60, 60));

    // u from -1 to 2: a third of the quad left of the picture. Repeating would show the
    // right column at u = -0.2; clamping shows the left one.
    renderer->uploadTexture(2, solidImage(2, 1, {{255, 0, 0, 255}, {0, 255, 0, 255}}));
    eng::RenderList wide;
    wide.addQuad(makeQuad(0, 0, 60, 64, 2, kWhite, -1, 0, 2, 1));
    img = draw(wide, {64, 64}, {64, 64});
    EXPECT_TRUE(near(pixelAt(img, 16, 32), {255, 0, 0, 255})) << str(pixelAt(img, 16, 32));
    EXPECT_TRUE(near(pixelAt(img, 1, 32), {255, 0, 0, 255})) << str(pixelAt(img, 1, 32));
    EXPECT_TRUE(near(pixelAt(img, 58, 32), {0, 255, 0, 255})) << str(pixelAt(img, 58, 32));
}

TEST_F(Gles2Renderer, BlendsPremultipliedColoursAndParticleBlendsAsGiven) {
    eng::RenderList list;
    list.addQuad(makeQuad(0, 0, 64, 64, 0, {0, 0, 255, 255}));
    // Half-opaque white, premultiplied: straight-alpha blending would give red 64, not 128.
    list.addQuad(makeQuad(0, 32, 64, 32, 0, {128, 128, 128, 128}));
    // Additive: red + the blue below.
    list.addQuad(makeQuad(0, 0, 32, 32, 0, {255, 0, 0, 255}, 0, 0, 1, 1, {eng::kBlendOne, eng::kBlendOne}));
    const eng::Image img = draw(list, {64, 64}, {64, 64});
    EXPECT_TRUE(near(pixelAt(img, 40, 10), {128, 128, 255, 255})) << str(pixelAt(img, 40, 10));
    EXPECT_TRUE(near(pixelAt(img, 10, 50), {255, 0, 255, 255})) << str(pixelAt(img, 10, 50));
    EXPECT_TRUE(near(pixelAt(img, 50, 50), {0, 0, 255, 255})) << str(pixelAt(img, 50, 50));
}

TEST_F(Gles2Renderer, ClipRectanglesBecomeScissorsInFramePixels) {
    // Two pixels a point: the clip (8, 8, 16, 16) in points is pixels 16..47 from the bottom-left.
    eng::RenderList list;
    list.pushClip(eng::Rect(8, 8, 16, 16));
    eng::RenderQuad q = makeQuad(0, 0, 64, 64, 0, kWhite);
    q.clip = list.currentClip();
    list.addQuad(q);
    list.popClip();
    list.addQuad(makeQuad(48, 48, 16, 16, 0, {0, 255, 0, 255}));  // after the clip: unclipped
    const eng::Image img = draw(list, {64, 64}, {128, 128});
    ASSERT_EQ(img.width, 128);
    const Rgba white{255, 255, 255, 255};
    // Bottom-left origin: frame pixel row y from the bottom is image row 127 - y.
    EXPECT_TRUE(near(pixelAt(img, 16, 127 - 16), white)) << str(pixelAt(img, 16, 127 - 16));
    EXPECT_TRUE(near(pixelAt(img, 47, 127 - 47), white)) << str(pixelAt(img, 47, 127 - 47));
    EXPECT_TRUE(near(pixelAt(img, 15, 127 - 20), kBlack)) << str(pixelAt(img, 15, 127 - 20));
    EXPECT_TRUE(near(pixelAt(img, 48, 127 - 20), kBlack)) << str(pixelAt(img, 48, 127 - 20));
    EXPECT_TRUE(near(pixelAt(img, 20, 127 - 48), kBlack)) << str(pixelAt(img, 20, 127 - 48));
    EXPECT_TRUE(near(pixelAt(img, 120, 8), {0, 255, 0, 255})) << str(pixelAt(img, 120, 8));
}

TEST_F(Gles2Renderer, BatchesOfOneTextureMergeWhenNothingBetweenThemOverlaps) {
    renderer->uploadTexture(1, solidImage(1, 1, {{255, 0, 0, 255}}));
    renderer->uploadTexture(2, solidImage(1, 1, {{0, 255, 0, 255}}));
    // Tiles side by side, alternating pictures, edges shared: four batches, two draws.
    eng::RenderList list;
    list.addQuad(makeQuad(0, 0, 8, 8, 1, kWhite));
    list.addQuad(makeQuad(8, 0, 8, 8, 2, kWhite));
    list.addQuad(makeQuad(16, 0, 8, 8, 1, kWhite));
    list.addQuad(makeQuad(24, 0, 8, 8, 2, kWhite));
    ASSERT_EQ(list.batches().size(), 4u);
    const eng::Image img = draw(list, {64, 64}, {64, 64});
    EXPECT_EQ(renderer->stats().drawCalls, 2u);
    EXPECT_EQ(renderer->stats().quads, 4u);
    EXPECT_EQ(renderer->stats().textureSwitches, 1u);
    EXPECT_TRUE(near(pixelAt(img, 4, 60), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixelAt(img, 12, 60), {0, 255, 0, 255}));
    EXPECT_TRUE(near(pixelAt(img, 20, 60), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixelAt(img, 28, 60), {0, 255, 0, 255}));
}

TEST_F(Gles2Renderer, OverlappingQuadsKeepThePaintersOrder) {
    renderer->uploadTexture(1, solidImage(1, 1, {{255, 0, 0, 255}}));
    renderer->uploadTexture(2, solidImage(1, 1, {{0, 255, 0, 255}}));
    // red, green over its right half, red again over the green: the last red must win.
    eng::RenderList list;
    list.addQuad(makeQuad(0, 0, 32, 32, 1, kWhite));
    list.addQuad(makeQuad(16, 0, 32, 32, 2, kWhite));
    list.addQuad(makeQuad(40, 0, 16, 16, 1, kWhite));
    // An additive quad clear of the others joins the plain ones of its texture.
    list.addQuad(makeQuad(0, 40, 8, 8, 1, kWhite, 0, 0, 1, 1, {eng::kBlendOne, eng::kBlendOne}));
    const eng::Image img = draw(list, {64, 64}, {64, 64});
    EXPECT_EQ(renderer->stats().drawCalls, 3u);
    EXPECT_EQ(renderer->stats().textureSwitches, 2u);
    EXPECT_TRUE(near(pixelAt(img, 4, 20), {255, 0, 0, 255})) << str(pixelAt(img, 4, 20));
    EXPECT_TRUE(near(pixelAt(img, 8, 60), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixelAt(img, 20, 60), {0, 255, 0, 255}));
    EXPECT_TRUE(near(pixelAt(img, 44, 60), {255, 0, 0, 255})) << str(pixelAt(img, 44, 60));
    EXPECT_TRUE(near(pixelAt(img, 44, 40), {0, 255, 0, 255}));
}

TEST_F(Gles2Renderer, FramesBeyondOneUploadAreDrawnWhole) {
    // More quads than 16-bit indices reach: the last ones must still land.
    const uint32_t n = df::gles2::Gles2Renderer::kQuadsPerUpload + 500;
    eng::RenderList list;
    for (uint32_t i = 0; i + 1 < n; ++i) list.addQuad(makeQuad(float(i % 32), 0, 1, 1, 0, {0, 0, 255, 255}));
    list.addQuad(makeQuad(40, 40, 8, 8, 0, {255, 255, 0, 255}));
    const eng::Image img = draw(list, {64, 64}, {64, 64});
    EXPECT_EQ(renderer->stats().quads, n);
    // One batch (colour does not split batches) drawn in two uploads.
    EXPECT_EQ(list.batches().size(), 1u);
    EXPECT_EQ(renderer->stats().drawCalls, 2u);
    EXPECT_TRUE(near(pixelAt(img, 44, 63 - 44), {255, 255, 0, 255})) << str(pixelAt(img, 44, 19));
    EXPECT_TRUE(near(pixelAt(img, 5, 63), {0, 0, 255, 255})) << str(pixelAt(img, 5, 63));
}

TEST_F(Gles2Renderer, TexturesNeverUploadedOrDestroyedDrawNothing) {
    renderer->uploadTexture(3, solidImage(1, 1, {{255, 0, 0, 255}}));
    eng::RenderList list;
    list.addQuad(makeQuad(0, 0, 32, 64, 3, kWhite));
    list.addQuad(makeQuad(32, 0, 32, 64, 9, kWhite));
    eng::Image img = draw(list, {64, 64}, {64, 64});
    EXPECT_TRUE(near(pixelAt(img, 10, 10), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixelAt(img, 50, 10), kBlack));
    renderer->destroyTexture(3);
    EXPECT_FALSE(renderer->hasTexture(3));
    img = draw(list, {64, 64}, {64, 64});
    EXPECT_TRUE(near(pixelAt(img, 10, 10), kBlack));
    EXPECT_EQ(renderer->stats().drawCalls, 0u);
}

TEST_F(Gles2Renderer, ANewContextGetsEveryLiveTextureBackFromTheCache) {
    eng::ContextDesc desc;
    desc.renderer = renderer.get();
    eng::Context* context = eng::createContext(desc);
    eng::Texture* t = eng::TextureCache::get()->addImageData("probe", solidImage(1, 1, {{0, 200, 100, 255}}));
    ASSERT_NE(t, nullptr);
    eng::RenderList list;
    list.addQuad(makeQuad(0, 0, 64, 64, t->id(), kWhite));
    const Rgba before = pixelAt(draw(list, {64, 64}, {64, 64}), 32, 32);
    EXPECT_TRUE(near(before, {0, 200, 100, 255})) << str(before);

    renderer->contextLost();
    std::string err;
    ASSERT_TRUE(window->recreateContext(&err)) << err;
    ASSERT_TRUE(renderer->contextCreated(&err)) << err;
    EXPECT_FALSE(renderer->hasTexture(t->id()));
    EXPECT_TRUE(near(pixelAt(draw(list, {64, 64}, {64, 64}), 32, 32), kBlack));

    eng::TextureCache::get()->reloadAllTextures();
    EXPECT_TRUE(renderer->hasTexture(t->id()));
    EXPECT_TRUE(near(pixelAt(draw(list, {64, 64}, {64, 64}), 32, 32), before));
    eng::destroyContext(context);
}

// Pictures written to a scratch folder and loaded through a fresh texture cache that
// uploads to this renderer, so small ones land in a shared page.
class PackedPictures : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped()) return;
        char tmpl[] = "/tmp/df_pages_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        eng::ContextDesc desc;
        desc.renderer = renderer.get();
        desc.searchPaths = {dir.string()};
        context = eng::createContext(desc);
    }
    void TearDown() override {
        eng::destroyContext(context);
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
        GlTest::TearDown();
    }
    eng::Context* context = nullptr;
    eng::Texture* load(const std::string& name, int w, int h, Rgba colour) {
        eng::Image img;
        img.width = w;
        img.height = h;
        for (int i = 0; i < w * h; ++i)
            img.rgba.insert(img.rgba.end(), {uint8_t(colour.r), uint8_t(colour.g), uint8_t(colour.b), 255});
        const std::vector<uint8_t> png = eng::encodePng(img);
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return eng::TextureCache::get()->addImage(name);
    }
    // A quad showing the whole picture, through its rectangle of the page.
    static eng::RenderQuad quadOf(const eng::Texture* t, float x, float y, float w, float h) {
        const eng::Rect& uv = t->uvRect();
        return makeQuad(x, y, w, h, t->id(), kWhite, uv.minX(), uv.minY(), uv.maxX(), uv.maxY());
    }
    std::filesystem::path dir;
};

TEST_F(PackedPictures, DrawFromTheirPageInPaintersOrderWithoutBleeding) {
    eng::Texture* red = load("red.png", 2, 2, {255, 0, 0, 255});
    eng::Texture* green = load("green.png", 2, 2, {0, 255, 0, 255});  // next to red, uploaded alone
    eng::Texture* blue = load("blue.png", 600, 600, {0, 0, 255, 255});
    ASSERT_TRUE(red && green && blue);
    ASSERT_TRUE(red->isPacked() && green->isPacked() && !blue->isPacked());
    ASSERT_EQ(red->id(), green->id());

    // Blown up over the whole frame, the 2 x 2 pictures are filtered right to their edges.
    for (const eng::Texture* t : {red, green}) {
        eng::RenderList list;
        list.addQuad(quadOf(t, 0, 0, 64, 64));
        const eng::Image img = draw(list, {64, 64}, {64, 64});
        const Rgba want = t == red ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
        for (int x : {0, 31, 63})
            for (int y : {0, 32, 63}) EXPECT_TRUE(near(pixelAt(img, x, y), want)) << t->name() << " " << x << "," << y;
    }

    // red, blue over its right half, green over the blue: the page's two quads stay two draws.
    eng::RenderList list;
    list.addQuad(quadOf(red, 0, 0, 32, 32));
    list.addQuad(quadOf(blue, 16, 0, 32, 32));
    list.addQuad(quadOf(green, 40, 0, 16, 16));
    const eng::Image img = draw(list, {64, 64}, {64, 64});
    EXPECT_EQ(renderer->stats().drawCalls, 3u);
    EXPECT_TRUE(near(pixelAt(img, 8, 60), {255, 0, 0, 255})) << str(pixelAt(img, 8, 60));
    EXPECT_TRUE(near(pixelAt(img, 20, 60), {0, 0, 255, 255})) << str(pixelAt(img, 20, 60));
    EXPECT_TRUE(near(pixelAt(img, 44, 60), {0, 255, 0, 255})) << str(pixelAt(img, 44, 60));
    EXPECT_TRUE(near(pixelAt(img, 44, 40), {0, 0, 255, 255})) << str(pixelAt(img, 44, 40));

    // Side by side, clear of each other, they are one draw.
    eng::RenderList apart;
    apart.addQuad(quadOf(red, 0, 0, 16, 16));
    apart.addQuad(quadOf(green, 16, 0, 16, 16));
    draw(apart, {64, 64}, {64, 64});
    EXPECT_EQ(renderer->stats().drawCalls, 1u);
}

TEST_F(PackedPictures, ANewContextGetsThePageBackWhole) {
    eng::Texture* red = load("red.png", 8, 8, {255, 0, 0, 255});
    eng::Texture* green = load("green.png", 8, 8, {0, 255, 0, 255});
    ASSERT_TRUE(red && green && red->isPacked() && red->id() == green->id());
    eng::RenderList list;
    list.addQuad(quadOf(red, 0, 0, 32, 64));
    list.addQuad(quadOf(green, 32, 0, 32, 64));

    renderer->contextLost();
    std::string err;
    ASSERT_TRUE(window->recreateContext(&err)) << err;
    ASSERT_TRUE(renderer->contextCreated(&err)) << err;
    EXPECT_FALSE(renderer->hasTexture(red->id()));
    eng::TextureCache::get()->reloadAllTextures();
    EXPECT_TRUE(renderer->hasTexture(red->id()));
    EXPECT_EQ(renderer->textureCount(), 1u);
    const eng::Image img = draw(list, {64, 64}, {64, 64});
    EXPECT_TRUE(near(pixelAt(img, 16, 32), {255, 0, 0, 255})) << str(pixelAt(img, 16, 32));
    EXPECT_TRUE(near(pixelAt(img, 48, 32), {0, 255, 0, 255})) << str(pixelAt(img, 48, 32));
}

TEST_F(Gles2Renderer, SteadyFramesAllocateNothing) {
    for (uint32_t id = 1; id <= 3; ++id) renderer->uploadTexture(id, solidImage(1, 1, {{int(id) * 60, 0, 0, 255}}));
    eng::RenderList list;
    list.pushClip(eng::Rect(4, 4, 40, 40));
    for (int i = 0; i < 300; ++i) {
        eng::RenderQuad q = makeQuad(float(i % 60), float(i % 50), 4, 4, uint32_t(1 + i % 3), kWhite);
        q.clip = i % 2 ? list.currentClip() : int16_t(-1);
        list.addQuad(q);
    }
    list.popClip();
    for (int i = 0; i < 3; ++i) renderer->drawFrame(list, {64, 64}, {64, 64});
    const size_t before = df::bench::allocations();
    for (int i = 0; i < 50; ++i) renderer->drawFrame(list, {64, 64}, {64, 64});
    EXPECT_EQ(df::bench::allocations() - before, 0u);
    EXPECT_GT(renderer->stats().drawCalls, 0u);
}

}  // namespace

namespace {

// The renderer with the window's shared context: big textures' storage is made on a thread
// of its own between frames.
class StorageElsewhere : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped()) return;
        std::string err;
        if (!window->makeSharedContext(&err)) GTEST_SKIP() << "no shared context: " << err;
        renderer->setSharedContext(window->sharedContext());
        ASSERT_TRUE(renderer->makesStorageElsewhere());
    }
    // The host's end of frame, until the worker has made the storage of `id`.
    bool madeElsewhere(uint32_t id) {
        for (int i = 0; i < 5000; ++i) {
            renderer->frameDone();
            if (renderer->textureReady(id)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Top half red, bottom half green, a slice each.
    void fillHalves(uint32_t id, int w, int h) {
        const eng::Image red = solidFill(w, h / 2, {255, 0, 0, 255});
        const eng::Image green = solidFill(w, h - h / 2, {0, 255, 0, 255});
        renderer->uploadTextureRegion(id, 0, 0, w, h / 2, red.rgba.data());
        renderer->uploadTextureRegion(id, 0, h / 2, w, h - h / 2, green.rgba.data());
    }
    static eng::Image solidFill(int w, int h, Rgba c) {
        eng::Image img;
        img.width = w;
        img.height = h;
        for (int i = 0; i < w * h; ++i)
            img.rgba.insert(img.rgba.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), uint8_t(c.a)});
        return img;
    }
    // The texture over the whole frame: red above, green below.
    void expectHalves(uint32_t id) {
        eng::RenderList list;
        list.addQuad(makeQuad(0, 0, 64, 64, id, kWhite));
        const eng::Image img = draw(list, {64, 64}, {64, 64});
        EXPECT_TRUE(near(pixelAt(img, 32, 8), {255, 0, 0, 255})) << str(pixelAt(img, 32, 8));
        EXPECT_TRUE(near(pixelAt(img, 32, 56), {0, 255, 0, 255})) << str(pixelAt(img, 32, 56));
    }
};

TEST_F(StorageElsewhere, StorageMadeOnTheWorkerIsDrawnWithItsSlices) {
    renderer->allocateTexture(5, 300, 200);
    // Nothing is made before the host's frame is done.
    EXPECT_FALSE(renderer->textureReady(5));
    ASSERT_TRUE(madeElsewhere(5));
    fillHalves(5, 300, 200);
    expectHalves(5);
    EXPECT_EQ(renderer->textureCount(), 1u);
}

// Storage not started by the next call, or asked for again, is made on the calling thread.
TEST_F(StorageElsewhere, StorageNotMadeYetIsMadeWhereItIsNeeded) {
    renderer->allocateTexture(5, 300, 200);
    fillHalves(5, 300, 200);
    expectHalves(5);
    renderer->allocateTexture(6, 64, 64);
    renderer->frameDone();
    renderer->allocateTexture(6, 300, 200);
    ASSERT_TRUE(madeElsewhere(6));
    fillHalves(6, 300, 200);
    expectHalves(6);
}

// Destroyed while its storage is asked for or being made: the name goes once the worker is
// done with it, and a texture made after it draws as its own.
TEST_F(StorageElsewhere, DestroyedWhilePendingLeavesNothingBehind) {
    for (bool started : {false, true}) {
        SCOPED_TRACE(started ? "started" : "queued");
        renderer->allocateTexture(5, 1080, 2520);
        if (started) renderer->frameDone();
        renderer->destroyTexture(5);
        EXPECT_FALSE(renderer->hasTexture(5));
        EXPECT_TRUE(renderer->textureReady(5));
        EXPECT_EQ(renderer->textureCount(), 0u);
        renderer->allocateTexture(7, 300, 200);
        ASSERT_TRUE(madeElsewhere(7));
        fillHalves(7, 300, 200);
        expectHalves(7);
        renderer->destroyTexture(7);
    }
    eng::RenderList list;
    list.addQuad(makeQuad(0, 0, 64, 64, 5, kWhite));
    EXPECT_TRUE(near(pixelAt(draw(list, {64, 64}, {64, 64}), 32, 32), kBlack));
}

// A big texture's storage is freed on the worker between frames (freeing costs about what
// making it does); one still waiting when the worker goes is deleted here.
TEST_F(StorageElsewhere, ABigTextureIsDeletedBetweenFrames) {
    using IsTexture = GLboolean (*)(GLuint);
    const auto isTexture = reinterpret_cast<IsTexture>(SDL_GL_GetProcAddress("glIsTexture"));
    ASSERT_NE(isTexture, nullptr);
    const auto nameOf = [&](uint32_t id) {
        fillHalves(id, 1080, 2520);  // binds it
        GLint bound = 0;
        window->gl().GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        return GLuint(bound);
    };
    for (const bool released : {false, true}) {
        SCOPED_TRACE(released ? "context released with the deletion waiting" : "deleted between frames");
        renderer->allocateTexture(5, 1080, 2520);
        ASSERT_TRUE(madeElsewhere(5));
        const GLuint name = nameOf(5);
        ASSERT_NE(name, 0u);
        renderer->destroyTexture(5);
        EXPECT_FALSE(renderer->hasTexture(5));
        if (released) {
            renderer->releaseContextObjects();
            EXPECT_FALSE(isTexture(name));
            break;
        }
        EXPECT_TRUE(isTexture(name));  // not before the frame is done
        bool gone = false;
        for (int i = 0; i < 5000 && !gone; ++i) {
            renderer->frameDone();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            renderer->drawFrame(eng::RenderList{}, {64, 64}, {64, 64});  // holds the worker
            gone = !isTexture(name);
        }
        EXPECT_TRUE(gone);
        // Drawing goes on, with a texture made after it.
        renderer->allocateTexture(6, 300, 200);
        ASSERT_TRUE(madeElsewhere(6));
        fillHalves(6, 300, 200);
        expectHalves(6);
        renderer->destroyTexture(6);
    }
}

// A lost context or shutdown while storage is on its way: the thread ends with the context,
// and a new context gets a thread of its own.
TEST_F(StorageElsewhere, ContextLostOrReleasedWhilePending) {
    renderer->allocateTexture(5, 1080, 2520);
    renderer->frameDone();
    renderer->contextLost();
    EXPECT_FALSE(renderer->makesStorageElsewhere());
    EXPECT_FALSE(renderer->hasTexture(5));
    std::string err;
    ASSERT_TRUE(window->recreateContext(&err)) << err;
    ASSERT_TRUE(renderer->contextCreated(&err)) << err;
    ASSERT_NE(window->sharedContext(), nullptr);
    renderer->setSharedContext(window->sharedContext());
    ASSERT_TRUE(renderer->makesStorageElsewhere());
    renderer->allocateTexture(5, 300, 200);
    ASSERT_TRUE(madeElsewhere(5));
    fillHalves(5, 300, 200);
    expectHalves(5);

    renderer->allocateTexture(6, 1080, 2520);
    renderer->frameDone();
    renderer->releaseContextObjects();
    EXPECT_FALSE(renderer->makesStorageElsewhere());
    EXPECT_EQ(renderer->textureCount(), 0u);
}

}  // namespace
