// Small pictures from files share atlas pages: their own names and sizes, the page's id and
// a rectangle of the page, each ringed by its own edge pixels.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "alloc_counter.h"
#include "eng/backend/renderer.h"
#include "eng/director.h"
#include "eng/image.h"
#include "eng/particle_system.h"
#include "eng/sprite.h"
#include "eng/sprite_frame.h"
#include "media_fixture.h"

namespace {

struct Rgba8 {
    uint8_t r, g, b, a;
    bool operator==(const Rgba8&) const = default;
};

Rgba8 at(const eng::Image& img, int x, int y) {
    const uint8_t* p = &img.rgba[(size_t(y) * size_t(img.width) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Every pixel different: red follows x, green y, blue the picture.
eng::Image pattern(int w, int h, uint8_t tag) {
    eng::Image img;
    img.width = w;
    img.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.rgba.insert(img.rgba.end(),
                            {uint8_t(x * 255 / std::max(1, w - 1)), uint8_t(y * 255 / std::max(1, h - 1)), tag, 255});
    return img;
}

// What reaches the backend, and the pixels it holds.
class Recorder : public eng::Renderer {
public:
    struct Upload {
        uint32_t id;
        int w, h;            // of the pixels sent, or of the storage made
        int x = -1, y = -1;  // region uploads only
        bool allocation = false;
    };
    void uploadTexture(uint32_t id, const eng::Image& image) override {
        uploads.push_back({id, image.width, image.height});
        pixels[id] = image;
    }
    void allocateTexture(uint32_t id, int w, int h) override {
        uploads.push_back({id, w, h, -1, -1, true});
        eng::Image& img = pixels[id];
        img.width = w;
        img.height = h;
        img.rgba.assign(size_t(w) * size_t(h) * 4, 0);
    }
    void uploadTextureRegion(uint32_t id, int x, int y, int w, int h, const uint8_t* rows) override {
        uploads.push_back({id, w, h, x, y});
        eng::Image& img = pixels[id];
        ASSERT_LE(x + w, img.width);
        ASSERT_LE(y + h, img.height);
        for (int r = 0; r < h; ++r)
            std::copy_n(rows + size_t(r) * size_t(w) * 4, size_t(w) * 4,
                        &img.rgba[(size_t(y + r) * size_t(img.width) + size_t(x)) * 4]);
    }
    void destroyTexture(uint32_t id) override {
        destroyed.push_back(id);
        pixels.erase(id);
    }
    void drawFrame(const eng::RenderList&, eng::Size, eng::Size) override {}
    std::vector<Upload> uploads;
    std::vector<uint32_t> destroyed;
    std::map<uint32_t, eng::Image> pixels;
};

class TextureTest : public MediaTest {
protected:
    eng::TextureCache* cache() { return eng::TextureCache::get(); }
    eng::Texture* load(const std::string& name, const eng::Image& img) {
        writePng(name, img);
        return cache()->addImage(name);
    }
    const eng::RenderQuad* quadOf(const eng::Node* n) {
        for (const eng::RenderQuad& q : director()->renderList().quads())
            if (q.node == n) return &q;
        return nullptr;
    }
    // The page texel under texture coordinates (u, v).
    static Rgba8 texel(const eng::Image& page, float u, float v) {
        return at(page, int(u * float(page.width)), int(v * float(page.height)));
    }
};

TEST_F(TextureTest, APackedPictureKeepsItsNameAndSizes) {
    for (float scale : {1.0f, 2.25f}) {
        SCOPED_TRACE(scale);
        restart(480, 800);
        director()->setContentScaleFactor(scale);
        eng::Texture* t = load("tile.png", pattern(55, 40, 1));
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->isPacked());
        EXPECT_EQ(t->name(), "tile.png");
        EXPECT_EQ(t->pixelsWide(), 55);
        EXPECT_EQ(t->pixelsHigh(), 40);
        EXPECT_FLOAT_EQ(t->contentSize().width, 55 / scale);
        EXPECT_FLOAT_EQ(t->contentSize().height, 40 / scale);
        EXPECT_EQ(cache()->textureForKey("tile.png"), t);
        EXPECT_FLOAT_EQ(t->uvRect().size.width * float(cache()->pageWidth()), 55);
        EXPECT_FLOAT_EQ(t->uvRect().size.height * float(cache()->pageHeight()), 40);

        eng::Sprite* s = eng::Sprite::create("tile.png");
        scene->addChild(s);
        EXPECT_EQ(s->getContentSize(), eng::Size(55 / scale, 40 / scale));
        EXPECT_EQ(s->imageName(), "tile.png");
    }
}

TEST_F(TextureTest, ASmallPictureTallerThanAPageGetsATextureOfItsOwn) {
    restart(480, 800);
    director()->setContentScaleFactor(2.25f);
    eng::Texture* t = load("pole.png", pattern(100, 1100, 4));
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->isPacked());
    EXPECT_EQ(t->pixelsWide(), 100);
    EXPECT_EQ(t->pixelsHigh(), 1100);
    EXPECT_EQ(t->uvRect(), eng::Rect(0, 0, 1, 1));
    EXPECT_EQ(cache()->pageCount(), 0u);
}

TEST_F(TextureTest, TilesOfDifferentPicturesShareOneTextureAndOneBatch) {
    eng::Texture* red = load("red.png", solid(55, 55, 255, 0, 0));
    eng::Texture* green = load("green.png", solid(55, 55, 0, 255, 0));
    ASSERT_TRUE(red && green);
    EXPECT_EQ(red->id(), green->id());
    EXPECT_NE(red->uvRect(), green->uvRect());
    // Alternating, as a board's columns are.
    for (int i = 0; i < 6; ++i) {
        eng::Sprite* s = eng::Sprite::create(i % 2 ? "green.png" : "red.png");
        s->setPosition(40 + 55 * i, 300);
        scene->addChild(s);
    }
    const eng::RenderList& list = drawn();
    ASSERT_EQ(list.quads().size(), 6u);
    ASSERT_EQ(list.batches().size(), 1u);
    EXPECT_EQ(list.batches()[0].texture, red->id());
    EXPECT_EQ(cache()->pageCount(), 1u);
}

TEST_F(TextureTest, CoordinatesInThePageReachTheRightPixels) {
    const struct {
        const char* name;
        int w, h;
    } pictures[] = {{"a.png", 55, 55}, {"b.png", 70, 31}, {"c.png", 9, 9}, {"d.png", 320, 90}, {"e.png", 1, 1}};
    // The page's pixels live on the GPU only: read them there.
    Recorder gpu;
    director()->setRenderer(&gpu);
    std::vector<eng::Sprite*> sprites;
    uint8_t tag = 10;
    for (const auto& p : pictures) {
        ASSERT_NE(load(p.name, pattern(p.w, p.h, tag++)), nullptr) << p.name;
        eng::Sprite* s = eng::Sprite::create(p.name);
        scene->addChild(s);
        sprites.push_back(s);
    }
    drawn();
    tag = 10;
    for (size_t i = 0; i < sprites.size(); ++i) {
        const auto& p = pictures[i];
        SCOPED_TRACE(p.name);
        const eng::Image src = pattern(p.w, p.h, tag++);
        const eng::Texture* t = sprites[i]->getTexture();
        ASSERT_TRUE(t->isPacked());
        ASSERT_EQ(gpu.pixels.count(t->id()), 1u);
        const eng::Image* page = &gpu.pixels[t->id()];
        ASSERT_EQ(page->width, cache()->pageWidth());
        ASSERT_EQ(page->height, cache()->pageHeight());
        const eng::RenderQuad* q = quadOf(sprites[i]);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->texture, t->id());
        // Top-left and bottom-right corners of the quad's texture rectangle.
        const float u0 = q->v[2].u, v0 = q->v[2].v, u1 = q->v[1].u, v1 = q->v[1].v;
        EXPECT_EQ(texel(*page, (u0 + u1) / 2, (v0 + v1) / 2), at(src, p.w / 2, p.h / 2));
        const float du = 0.5f / float(page->width), dv = 0.5f / float(page->height);
        EXPECT_EQ(texel(*page, u0 + du, v0 + dv), at(src, 0, 0));
        EXPECT_EQ(texel(*page, u1 - du, v1 - dv), at(src, p.w - 1, p.h - 1));
        // The ring beyond the edges repeats them, so filtering there stays on the picture.
        EXPECT_EQ(texel(*page, u0 - du, v0 - dv), at(src, 0, 0));
        EXPECT_EQ(texel(*page, u1 + 3 * du, (v0 + v1) / 2), at(src, p.w - 1, p.h / 2));
        EXPECT_EQ(texel(*page, (u0 + u1) / 2, v1 + 3 * dv), at(src, p.w / 2, p.h - 1));
    }
    director()->setRenderer(nullptr);
}

TEST_F(TextureTest, AFullPageOpensAnotherAndPicturesNeverOverlap) {
    // 250 x 250 with its ring is 254 square: four to a row, sixteen to a page of 1024.
    std::vector<eng::Texture*> all;
    for (int i = 0; i < 17; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "p%d.png", i);
        eng::Texture* t = load(name, solid(250, 250, uint8_t(i * 10)));
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(t->isPacked()) << i;
        all.push_back(t);
    }
    EXPECT_EQ(cache()->pageCount(), 2u);
    EXPECT_NE(all.front()->id(), all.back()->id());
    const float ringU = 4.0f / float(cache()->pageWidth()), ringV = 4.0f / float(cache()->pageHeight());
    for (size_t i = 0; i < all.size(); ++i) {
        for (size_t j = i + 1; j < all.size(); ++j) {
            if (all[i]->id() != all[j]->id()) continue;
            const eng::Rect& a = all[i]->uvRect();
            const eng::Rect& b = all[j]->uvRect();
            const bool apart = a.maxX() + ringU <= b.minX() + 1e-6f || b.maxX() + ringU <= a.minX() + 1e-6f ||
                               a.maxY() + ringV <= b.minY() + 1e-6f || b.maxY() + ringV <= a.minY() + 1e-6f;
            EXPECT_TRUE(apart) << i << " and " << j;
        }
    }
}

TEST_F(TextureTest, AnOversizedRectangleDrawsFromAStandaloneCopy) {
    const eng::Image dot = pattern(4, 4, 7);
    eng::Texture* packed = load("dot.png", dot);
    ASSERT_TRUE(packed && packed->isPacked());
    eng::Sprite* tile = eng::Sprite::create("dot.png");  // inside its picture: stays on the page
    eng::Sprite* backdrop = eng::Sprite::create("dot.png");
    backdrop->setTextureRect(eng::Rect(0, 0, 480, 800));
    backdrop->setAnchorPoint({0, 0});
    scene->addChild(backdrop);
    scene->addChild(tile);
    EXPECT_EQ(tile->getTexture(), packed);
    eng::Texture* own = backdrop->getTexture();
    ASSERT_NE(own, packed);
    EXPECT_FALSE(own->isPacked());
    EXPECT_EQ(own->name(), "dot.png");
    EXPECT_EQ(own->pixelSize(), packed->pixelSize());
    EXPECT_EQ(cache()->standaloneFor(packed), own);  // made once
    EXPECT_EQ(cache()->textureForKey("dot.png"), packed);
    // The copy holds the picture, premultiplied as uploaded (opaque here, so unchanged).
    ASSERT_NE(own->retainedImage(), nullptr);
    EXPECT_EQ(own->retainedImage()->rgba, dot.rgba);

    drawn();
    const eng::RenderQuad* q = quadOf(backdrop);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->texture, own->id());
    EXPECT_NE(q->texture, packed->id());
    EXPECT_NEAR(q->v[1].u, 480.0f / 4, 1e-3);
    EXPECT_NEAR(q->v[1].v, 800.0f / 4, 1e-3);
}

TEST_F(TextureTest, OverlapsKeepThePaintersOrder) {
    ASSERT_NE(load("under.png", solid(55, 55, 255, 0, 0)), nullptr);
    ASSERT_NE(load("big.png", solid(600, 600, 0, 0, 255)), nullptr);
    ASSERT_NE(load("over.png", solid(55, 55, 0, 255, 0)), nullptr);
    const char* files[] = {"under.png", "big.png", "over.png", "under.png"};
    for (int i = 0; i < 4; ++i) {
        eng::Sprite* s = eng::Sprite::create(files[i]);
        s->setPosition(240, 300 + float(i));
        scene->addChild(s, 0, i + 1);
    }
    const eng::RenderList& list = drawn();
    std::string order;
    for (const eng::RenderQuad& q : list.quads()) order += std::to_string(q.node->getTag());
    EXPECT_EQ(order, "1234");
    // The page's quads on either side of the big picture stay apart; the last two share a page.
    std::vector<unsigned> sizes;
    for (const eng::RenderBatch& b : list.batches()) sizes.push_back(b.quadCount);
    EXPECT_EQ(sizes, (std::vector<unsigned>{1, 1, 2}));
}

TEST_F(TextureTest, BigPicturesMemoryTexturesAndAtlasesStayWhole) {
    const struct {
        float scale;
        int w, h;
        bool packed;
    } cases[] = {
        {1.0f, 256, 256, true},  {1.0f, 300, 300, false},  // more than 256 x 256 points
        {2.25f, 300, 300, true},                           // 133 points square on the biggest art set
        {1.0f, 480, 76, true},                             // a full-width strip
        {1.0f, 600, 20, false},                            // longer than 512 points
        {1.0f, 480, 854, false},                           // a background
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.scale);
        restart(480, 800);
        director()->setContentScaleFactor(c.scale);
        eng::Texture* t = load("pic.png", solid(c.w, c.h));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->isPacked(), c.packed);
        if (!c.packed) {
            EXPECT_EQ(t->uvRect(), eng::Rect(0, 0, 1, 1));
            EXPECT_EQ(cache()->pageCount(), 0u);
        }
    }

    restart(480, 800);
    eng::Texture* label = cache()->addImageData("label", solid(40, 20));
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->isPacked());

    writePng("sheet.png", solid(64, 64));
    writeFile("sheet.plist", R"(<plist version="1.0"><dict><key>frames</key><dict>
        <key>f.png</key><dict><key>frame</key><string>{{0,0},{16,16}}</string></dict></dict>
        <key>metadata</key><dict><key>format</key><integer>2</integer>
        <key>textureFileName</key><string>sheet.png</string></dict></dict></plist>)");
    ASSERT_EQ(eng::SpriteFrameCache::get()->addSpriteFramesWithFile("sheet.plist"), 1u);
    const eng::SpriteFrame* f = eng::SpriteFrameCache::get()->spriteFrameByName("f.png");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->texture()->isPacked());
    EXPECT_EQ(cache()->pageCount(), 0u);
}

TEST_F(TextureTest, AddingToAPageUploadsOnlyThePictureAndReloadDecodesThePicturesAgain) {
    Recorder gpu;
    director()->setRenderer(&gpu);
    eng::Texture* a = load("a.png", pattern(55, 55, 1));
    eng::Texture* b = load("b.png", pattern(30, 20, 2));
    eng::Texture* big = load("big.png", pattern(480, 854, 3));
    ASSERT_TRUE(a && b && big);
    ASSERT_EQ(gpu.uploads.size(), 4u);
    // The first picture brings its page, made empty; each picture goes up alone, with its ring.
    EXPECT_EQ(gpu.uploads[0].id, a->id());
    EXPECT_TRUE(gpu.uploads[0].allocation);
    EXPECT_EQ(gpu.uploads[0].w, cache()->pageWidth());
    EXPECT_EQ(gpu.uploads[0].h, cache()->pageHeight());
    EXPECT_EQ(gpu.uploads[1].id, a->id());
    EXPECT_EQ(gpu.uploads[1].w, 59);
    EXPECT_EQ(gpu.uploads[1].h, 59);
    EXPECT_EQ(gpu.uploads[2].id, a->id());
    EXPECT_EQ(gpu.uploads[2].w, 34);
    EXPECT_EQ(gpu.uploads[2].h, 24);
    EXPECT_GE(gpu.uploads[2].x, 0);
    EXPECT_EQ(gpu.uploads[3].id, big->id());
    EXPECT_FALSE(gpu.uploads[3].allocation);
    EXPECT_NE(big->id(), a->id());
    const std::map<uint32_t, eng::Image> before = gpu.pixels;

    // After a lost context: the page is made again and each packed picture decoded from its
    // file into its place; the GPU holds what it held.
    gpu.uploads.clear();
    gpu.pixels.clear();
    cache()->reloadAllTextures();
    ASSERT_EQ(gpu.uploads.size(), 4u);
    int pages = 0, regions = 0, whole = 0;
    for (const Recorder::Upload& u : gpu.uploads) {
        if (u.allocation)
            ++pages;
        else if (u.x >= 0)
            ++regions;
        else
            ++whole;
    }
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(regions, 2);
    EXPECT_EQ(whole, 1);
    ASSERT_EQ(gpu.pixels.size(), before.size());
    for (const auto& [id, img] : before) {
        SCOPED_TRACE(id);
        ASSERT_EQ(gpu.pixels.count(id), 1u);
        EXPECT_EQ(gpu.pixels[id].width, img.width);
        EXPECT_EQ(gpu.pixels[id].rgba, img.rgba);
    }

    // The page goes when its last picture does.
    const uint32_t page = a->id();
    cache()->removeTexture(a);
    EXPECT_TRUE(gpu.destroyed.empty());
    cache()->removeTexture(b);
    EXPECT_EQ(gpu.destroyed, std::vector<uint32_t>{page});
    EXPECT_EQ(cache()->pageCount(), 0u);
    director()->setRenderer(nullptr);
}

TEST_F(TextureTest, ParticlesFromAPackedPictureStayOnIt) {
    ASSERT_NE(load("spark.png", solid(32, 32)), nullptr);
    writeFile("fx.plist", R"(<?xml version="1.0"?><plist version="1.0"><dict>
        <key>maxParticles</key><integer>4</integer><key>particleLifespan</key><real>5</real>
        <key>emissionRate</key><real>60</real>
        <key>duration</key><real>-1</real><key>startParticleSize</key><real>20</real>
        <key>textureFileName</key><string>spark.png</string></dict></plist>)");
    eng::ParticleSystem* ps = eng::ParticleSystem::create("fx.plist");
    ASSERT_NE(ps->getTexture(), nullptr);
    ASSERT_TRUE(ps->getTexture()->isPacked());
    ps->setPosition(200, 300);
    scene->addChild(ps);
    frames(30);
    const eng::Rect& uv = ps->getTexture()->uvRect();
    ASSERT_FALSE(director()->renderList().quads().empty());
    for (const eng::RenderQuad& q : director()->renderList().quads()) {
        EXPECT_EQ(q.texture, ps->getTexture()->id());
        for (const eng::RenderVertex& v : q.v) {
            EXPECT_GE(v.u, uv.minX() - 1e-6f);
            EXPECT_LE(v.u, uv.maxX() + 1e-6f);
            EXPECT_GE(v.v, uv.minY() - 1e-6f);
            EXPECT_LE(v.v, uv.maxY() + 1e-6f);
        }
    }
}

// A large picture of one colour, such as a translucent dimmer, costs the GPU a few
// pixels; it keeps its size and draws the same.
TEST_F(TextureTest, APictureOfOneColourGoesUpAsAFewPixels) {
    Recorder gpu;
    director()->setRenderer(&gpu);
    eng::Texture* dim = load("dim.png", solid(600, 900, 20, 40, 60, 128));
    eng::Texture* art = load("art.png", pattern(600, 900, 5));
    ASSERT_TRUE(dim && art);
    EXPECT_TRUE(dim->isUniform());
    EXPECT_FALSE(art->isUniform());
    EXPECT_EQ(dim->pixelSize(), eng::Size(600, 900));
    ASSERT_EQ(gpu.pixels.count(dim->id()), 1u);
    const eng::Image held = gpu.pixels[dim->id()];
    EXPECT_LT(held.width * held.height, 64);
    // Premultiplied, as every picture goes up.
    for (size_t i = 0; i < held.rgba.size(); i += 4) {
        EXPECT_EQ(held.rgba[i], (20 * 128 + 127) / 255);
        EXPECT_EQ(held.rgba[i + 3], 128);
    }
    EXPECT_EQ(gpu.pixels[art->id()].width, 600);
    EXPECT_EQ(cache()->gpuBytes(), size_t(held.width * held.height * 4) + size_t(600 * 900 * 4));

    eng::Sprite* s = eng::Sprite::create("dim.png");
    s->setAnchorPoint({0, 0});
    scene->addChild(s);
    drawn();
    const eng::RenderQuad* q = quadOf(s);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(s->getContentSize(), eng::Size(600, 900));
    EXPECT_FLOAT_EQ(q->v[1].u, 1);

    gpu.pixels.clear();
    cache()->reloadAllTextures();
    EXPECT_EQ(gpu.pixels[dim->id()].rgba, held.rgba);
    director()->setRenderer(nullptr);
}

// Pictures of their own that nothing holds go after about a second, so a screen's
// backgrounds do not outlive it; packed ones stay on their page.
TEST_F(TextureTest, UnusedTexturesOfTheirOwnAreReleasedAfterASecond) {
    Recorder gpu;
    director()->setRenderer(&gpu);
    ASSERT_NE(load("back.png", pattern(480, 854, 1)), nullptr);
    ASSERT_NE(load("tile.png", pattern(55, 55, 2)), nullptr);
    ASSERT_NE(load("kept.png", pattern(480, 854, 3)), nullptr);
    cache()->prepareImage("kept.png", eng::Prepare::Keep);
    eng::Sprite* back = eng::Sprite::create("back.png");
    scene->addChild(back);
    const uint32_t backId = back->getTexture()->id();
    frames(2 * eng::TextureCache::kUnusedScanFrames);
    EXPECT_NE(cache()->textureForKey("back.png"), nullptr) << "in use";
    back->removeFromParent();
    frames(eng::TextureCache::kUnusedScanFrames / 2);
    EXPECT_NE(cache()->textureForKey("back.png"), nullptr) << "unused for less than a second";
    frames(2 * eng::TextureCache::kUnusedScanFrames);
    EXPECT_EQ(cache()->textureForKey("back.png"), nullptr);
    EXPECT_NE(std::find(gpu.destroyed.begin(), gpu.destroyed.end(), backId), gpu.destroyed.end());
    EXPECT_NE(cache()->textureForKey("tile.png"), nullptr);
    EXPECT_NE(cache()->textureForKey("kept.png"), nullptr);
    // Asked for again, it comes back the same.
    eng::Sprite* again = eng::Sprite::create("back.png");
    scene->addChild(again);
    EXPECT_EQ(again->getTexture()->pixelSize(), eng::Size(480, 854));
    director()->setRenderer(nullptr);
}

class PreparedTextureTest : public TextureTest {
protected:
    void writePictures() {
        writePng("back.png", pattern(480, 854, 1));  // a background: a texture of its own
        writePng("tile.png", pattern(55, 55, 2));    // packed
        writePng("dim.png", solid(480, 854, 0, 0, 0, 100));
        writePng("button.png", pattern(230, 72, 3));
    }
    static constexpr const char* kNames[] = {"tile.png", "back.png", "dim.png", "button.png"};
    // Asks for every picture (ahead first, if so) and draws each in a sprite.
    std::map<uint32_t, eng::Image> show(bool ahead) {
        Recorder gpu;
        director()->setRenderer(&gpu);
        if (ahead)
            for (const char* n : kNames) cache()->prepareImage(n);
        for (const char* n : kNames) {
            eng::Sprite* s = eng::Sprite::create(n);
            EXPECT_NE(s->getTexture(), nullptr) << n;
            scene->addChild(s);
        }
        drawn();
        EXPECT_EQ(cache()->pendingCount(), 0u);
        director()->setRenderer(nullptr);
        return gpu.pixels;
    }
};

// Decoded off the main thread or not, the GPU ends up with the same pixels in the same places.
TEST_F(PreparedTextureTest, PicturesAskedForAheadReachTheGpuUnchanged) {
    writePictures();
    const std::map<uint32_t, eng::Image> plain = show(false);
    restart(480, 800);
    const std::map<uint32_t, eng::Image> ahead = show(true);
    ASSERT_EQ(plain.size(), ahead.size());
    auto a = ahead.begin();
    for (const auto& [id, img] : plain) {
        SCOPED_TRACE(id);
        EXPECT_EQ(a->second.width, img.width);
        EXPECT_EQ(a->second.height, img.height);
        EXPECT_TRUE(a->second.rgba == img.rgba);
        ++a;
    }
}

// Asked for ahead and not drawn yet, a picture goes up a slice per frame within the budget.
TEST_F(PreparedTextureTest, UndrawnPicturesGoUpASlicePerFrame) {
    writePictures();
    Recorder gpu;
    director()->setRenderer(&gpu);
    cache()->prepareImage("back.png");
    eng::Texture* t = nullptr;
    int framesTaken = 0;
    for (; framesTaken < 600; ++framesTaken) {
        frames(1);
        t = cache()->textureForKey("back.png");
        if (t && !t->isLoading()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->isLoading());
    size_t regionBytes = 0;
    int regions = 0;
    for (const Recorder::Upload& u : gpu.uploads) {
        if (u.id != t->id() || u.x < 0) continue;
        EXPECT_LE(size_t(u.w) * size_t(u.h) * 4, eng::TextureCache::kUploadBytesPerFrame);
        regionBytes += size_t(u.w) * size_t(u.h) * 4;
        ++regions;
    }
    EXPECT_EQ(regionBytes, size_t(480 * 854 * 4));
    EXPECT_GE(regions, int(480 * 854 * 4 / eng::TextureCache::kUploadBytesPerFrame));
    // Asked for now, it is the one made ahead, kept for the cache's life.
    EXPECT_EQ(cache()->addImage("back.png"), t);
    EXPECT_GE(t->refCount(), 2u);
    director()->setRenderer(nullptr);
}

// A backend that makes storage later, off the drawing thread, until told it is made.
class LateStorage : public Recorder {
public:
    bool textureReady(uint32_t) override { return ready; }
    bool ready = false;
};

// Slices wait for storage made later; a frame that draws the picture sends it whole at once.
TEST_F(PreparedTextureTest, SlicesWaitForStorageMadeLaterAndADrawSendsThePictureWhole) {
    writePictures();
    for (bool drawnFirst : {false, true}) {
        SCOPED_TRACE(drawnFirst ? "drawn before its storage is made" : "storage made in time");
        restart(480, 800);
        LateStorage gpu;
        director()->setRenderer(&gpu);
        cache()->prepareImage("back.png");
        eng::Texture* t = nullptr;
        auto allocated = [&] {
            return t && std::any_of(gpu.uploads.begin(), gpu.uploads.end(),
                                    [&](const Recorder::Upload& u) { return u.id == t->id() && u.allocation; });
        };
        for (int i = 0; i < 600 && !allocated(); ++i) {
            frames(1);
            t = cache()->textureForKey("back.png");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(allocated());
        frames(5);
        auto regions = [&] {
            return std::count_if(gpu.uploads.begin(), gpu.uploads.end(),
                                 [&](const Recorder::Upload& u) { return u.id == t->id() && u.x >= 0; });
        };
        EXPECT_EQ(regions(), 0);
        EXPECT_TRUE(t->isLoading());
        if (drawnFirst) {
            scene->addChild(eng::Sprite::createWithTexture(t));
            frames(1);
            EXPECT_FALSE(t->isLoading());
            EXPECT_EQ(regions(), 0);
            ASSERT_FALSE(gpu.uploads.empty());
            EXPECT_FALSE(gpu.uploads.back().allocation);
            EXPECT_EQ(gpu.uploads.back().id, t->id());
        } else {
            gpu.ready = true;
            for (int i = 0; i < 600 && t->isLoading(); ++i) frames(1);
            EXPECT_FALSE(t->isLoading());
            EXPECT_GT(regions(), 1);
        }
        EXPECT_TRUE(gpu.pixels[t->id()].rgba == pattern(480, 854, 1).rgba);
        director()->setRenderer(nullptr);
    }
}

// A screen's buttons share a page with their pressed looks: a frame uploads the pictures it
// draws from the page, and the others follow within the frames' share.
TEST_F(PreparedTextureTest, APageGoesUpOnlyWithThePicturesDrawnFromIt) {
    constexpr int kPictures = 4;
    for (int i = 0; i < kPictures; ++i) writePng("b" + std::to_string(i) + ".png", pattern(256, 256, uint8_t(i)));
    cache()->setDecodeWorkers(0);
    Recorder gpu;
    director()->setRenderer(&gpu);
    for (int i = 0; i < kPictures; ++i) cache()->prepareImage("b" + std::to_string(i) + ".png");
    frames(kPictures);  // one decoded per frame
    std::vector<eng::Sprite*> sprites;
    for (int i = 0; i < kPictures; ++i) {
        sprites.push_back(eng::Sprite::create("b" + std::to_string(i) + ".png"));
        ASSERT_TRUE(sprites.back()->getTexture()->isPacked());
        ASSERT_EQ(sprites.back()->getTexture()->id(), sprites[0]->getTexture()->id());
        sprites.back()->setVisible(i == 2);
        scene->addChild(sprites.back());
    }
    const uint32_t page = sprites[0]->getTexture()->id();
    const size_t before = gpu.uploads.size();
    frames(1);
    std::vector<int> loading;
    for (eng::Sprite* s : sprites) loading.push_back(s->getTexture()->isLoading());
    // The drawn one, and the first asked for that the frame's share has room for.
    EXPECT_EQ(loading, (std::vector<int>{0, 1, 0, 1}));
    size_t bytes = 0;
    for (size_t i = before; i < gpu.uploads.size(); ++i)
        if (gpu.uploads[i].id == page) bytes += size_t(gpu.uploads[i].w) * size_t(gpu.uploads[i].h) * 4;
    EXPECT_EQ(bytes, size_t(2 * 260 * 260 * 4));
    // One a frame: what is left of a share after one picture is too little for another.
    frames(1);
    EXPECT_FALSE(sprites[1]->getTexture()->isLoading());
    EXPECT_TRUE(sprites[3]->getTexture()->isLoading());
    frames(1);
    EXPECT_FALSE(sprites[3]->getTexture()->isLoading());
    EXPECT_EQ(cache()->pendingCount(), 0u);
    // Each picture in its own place, whichever frame took it there.
    const eng::Image& pixels = gpu.pixels[page];
    for (int i = 0; i < kPictures; ++i) {
        SCOPED_TRACE(i);
        const eng::Texture* t = sprites[size_t(i)]->getTexture();
        EXPECT_EQ(texel(pixels, t->mapU(0.5f), t->mapV(0.5f)).b, uint8_t(i));
    }
    director()->setRenderer(nullptr);
}

// Without decoding threads (a browser build without them) the main thread decodes what was
// asked for ahead, one picture per drawn frame, and the GPU gets the same pixels.
TEST_F(PreparedTextureTest, WithoutWorkersOnePictureAskedForAheadIsDecodedPerFrame) {
    writePictures();
    const std::map<uint32_t, eng::Image> threaded = show(true);
    restart(480, 800);
    cache()->setDecodeWorkers(0);
    {
        Recorder gpu;
        director()->setRenderer(&gpu);
        cache()->prepareImage("back.png");
        cache()->prepareImage("dim.png");
        frames(1);
        EXPECT_NE(cache()->textureForKey("back.png"), nullptr);
        EXPECT_EQ(cache()->textureForKey("dim.png"), nullptr);
        frames(1);
        EXPECT_NE(cache()->textureForKey("dim.png"), nullptr);
        director()->setRenderer(nullptr);
    }
    restart(480, 800);
    cache()->setDecodeWorkers(0);
    const std::map<uint32_t, eng::Image> inline_ = show(true);
    ASSERT_EQ(threaded.size(), inline_.size());
    auto a = inline_.begin();
    for (const auto& [id, img] : threaded) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(a->second.rgba == img.rgba);
        ++a;
    }
}

// Decodes ahead start a few at a time; one asked for before its turn starts at once and
// draws its own pixels in its first frame.
TEST_F(PreparedTextureTest, APictureAskedForBeforeItsDecodeStartedDrawsAtOnce) {
    constexpr int kPictures = 6;
    for (int i = 0; i < kPictures; ++i) writePng("big" + std::to_string(i) + ".png", pattern(1000, 1000, uint8_t(i)));
    Recorder gpu;
    director()->setRenderer(&gpu);
    for (int i = 0; i < kPictures; ++i) cache()->prepareImage("big" + std::to_string(i) + ".png");
    eng::Sprite* last = eng::Sprite::create("big5.png");
    ASSERT_NE(last->getTexture(), nullptr);
    scene->addChild(last);
    frames(1);
    EXPECT_FALSE(last->getTexture()->isLoading());
    ASSERT_EQ(gpu.pixels.count(last->getTexture()->id()), 1u);
    EXPECT_TRUE(gpu.pixels[last->getTexture()->id()].rgba == pattern(1000, 1000, 5).rgba);
    EXPECT_TRUE(cache()->decodedWhenAskedFor().empty());
    cache()->finishLoading();
    EXPECT_EQ(cache()->pendingCount(), 0u);
    director()->setRenderer(nullptr);
}

// A rarely shown picture is sized when asked for and decoded only when first drawn.
TEST_F(PreparedTextureTest, APictureForWhenItIsDrawnWaitsForItsFirstDraw) {
    writePictures();
    Recorder gpu;
    director()->setRenderer(&gpu);
    cache()->prepareImage("back.png", eng::Prepare::WhenDrawn);
    eng::Sprite* s = eng::Sprite::create("back.png");
    ASSERT_NE(s->getTexture(), nullptr);
    EXPECT_EQ(s->getContentSize(), eng::Size(480, 854));
    s->setVisible(false);
    scene->addChild(s);
    frames(10);
    EXPECT_TRUE(s->getTexture()->isLoading());
    EXPECT_EQ(gpu.pixels.count(s->getTexture()->id()), 0u);
    EXPECT_EQ(cache()->gpuBytes(), 0u);
    s->setVisible(true);
    frames(1);
    EXPECT_FALSE(s->getTexture()->isLoading());
    ASSERT_EQ(gpu.pixels.count(s->getTexture()->id()), 1u);
    eng::Image want = pattern(480, 854, 1);
    EXPECT_TRUE(gpu.pixels[s->getTexture()->id()].rgba == want.rgba);  // opaque: unchanged by premultiplying
    director()->setRenderer(nullptr);
}

// Set aside under another screen, a picture gives its GPU storage back and keeps its size;
// it comes back with the same pixels, in slices when asked for ahead, at once when drawn first.
TEST_F(PreparedTextureTest, APictureSetAsideComesBackWithItsPixels) {
    for (const bool askedAhead : {true, false}) {
        SCOPED_TRACE(askedAhead ? "asked for ahead again" : "drawn again first");
        restart(480, 800);
        writePictures();
        Recorder gpu;
        director()->setRenderer(&gpu);
        cache()->prepareImage("back.png");
        eng::Sprite* s = eng::Sprite::create("back.png");
        scene->addChild(s);
        frames(1);
        eng::Texture* t = s->getTexture();
        ASSERT_FALSE(t->isLoading());
        const eng::Image want = gpu.pixels[t->id()];
        const size_t held = cache()->gpuBytes();

        s->setVisible(false);
        cache()->setAside("back.png");
        cache()->setAside("tile.png");  // not cached: nothing happens
        EXPECT_TRUE(t->isLoading());
        EXPECT_EQ(gpu.pixels.count(t->id()), 0u);
        EXPECT_EQ(cache()->gpuBytes(), held - size_t(480 * 854 * 4));
        EXPECT_EQ(t->pixelSize(), eng::Size(480, 854));
        frames(40);  // a scan for unused textures passes: the sprite still holds it
        EXPECT_EQ(cache()->textureForKey("back.png"), t);
        EXPECT_TRUE(t->isLoading());

        const size_t uploadsBefore = gpu.uploads.size();
        if (askedAhead) {
            cache()->prepareImage("back.png");
            for (int i = 0; i < 600 && t->isLoading(); ++i) {
                frames(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_GT(gpu.uploads.size() - uploadsBefore, 2u);  // storage, then slices
        } else {
            s->setVisible(true);
            frames(1);
        }
        EXPECT_FALSE(t->isLoading());
        ASSERT_EQ(gpu.pixels.count(t->id()), 1u);
        EXPECT_TRUE(gpu.pixels[t->id()].rgba == want.rgba);
        EXPECT_EQ(cache()->gpuBytes(), held);
        director()->setRenderer(nullptr);
    }
}

// A file whose header is sound but whose data is not: sized by its header, the texture
// draws nothing and says why; a file with no picture header is null, as when asked for plainly.
TEST_F(PreparedTextureTest, BrokenPicturesAskedForAheadFailSafely) {
    std::vector<uint8_t> png = eng::encodePng(pattern(300, 300, 9));
    png.resize(png.size() / 2);  // the header stays, the pixels are cut short
    writeFile("cut.png", std::string(png.begin(), png.end()));
    writeFile("junk.png", "not a picture at all");
    Recorder gpu;
    director()->setRenderer(&gpu);
    cache()->prepareImage("cut.png", eng::Prepare::WhenDrawn);
    cache()->prepareImage("junk.png");
    cache()->finishLoading();
    EXPECT_EQ(cache()->addImage("junk.png"), nullptr);
    EXPECT_EQ(logged("cannot decode picture junk.png"), 1u);
    eng::Texture* cut = cache()->addImage("cut.png");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->pixelSize(), eng::Size(300, 300));
    eng::Sprite* s = eng::Sprite::createWithTexture(cut);
    scene->addChild(s);
    frames(1);
    EXPECT_FALSE(cut->isLoading());
    EXPECT_EQ(logged("cannot decode picture cut.png"), 1u);
    frames(1);
    EXPECT_EQ(logged("cannot decode picture cut.png"), 1u);
    director()->setRenderer(nullptr);
}

// A small picture asked for ahead is placed on its page only when it is first requested, in
// the order requested, as a picture asked for plainly is; that request (a touch in a round
// makes one) takes nothing from the heap: its name, its file, its cache entry and room for it
// were made when it was asked for ahead, and kept as other pictures came in between.
TEST_F(PreparedTextureTest, ASmallPictureAskedForAheadIsPlacedWhenRequestedWithoutAllocating) {
    if (!eng::Ref::objectsPooled()) GTEST_SKIP() << "objects come from the heap in sanitizer builds";
    // Longer than a string keeps in place.
    constexpr const char* kGlow = "ingame_glow_marker_picture.png";
    constexpr const char* kSpark = "ingame_spark_marker_picture.png";
    constexpr int kMostInBetween = 8;
    writePictures();
    writePng(kGlow, pattern(40, 40, 5));
    writePng(kSpark, pattern(24, 30, 6));
    // Of different heights, so that each leaves a step on the page's line.
    for (int i = 0; i < kMostInBetween; ++i) writePng("late" + std::to_string(i) + ".png", pattern(20, 10 + 3 * i, 7));
    struct Placed {
        eng::Rect glow, spark;
        size_t allocations = 0;
        eng::Image page;
    };
    auto run = [&](bool ahead, int inBetween) {
        Placed out;
        Recorder gpu;
        director()->setRenderer(&gpu);
        if (ahead)
            for (const char* n : {kGlow, kSpark, "back.png"}) cache()->prepareImage(n);
        eng::Texture* tile = cache()->addImage("tile.png");  // opens the page
        cache()->finishLoading();
        frames(2);
        for (int i = 0; i < inBetween; ++i) EXPECT_NE(cache()->addImage("late" + std::to_string(i) + ".png"), nullptr);
        const size_t before = df::bench::allocations();
        eng::Texture* spark = cache()->addImage(kSpark);
        eng::Texture* glow = cache()->addImage(kGlow);
        out.allocations = df::bench::allocations() - before;
        EXPECT_TRUE(tile && spark && glow);
        if (!tile || !spark || !glow) return out;
        EXPECT_TRUE(glow->isPacked() && spark->isPacked());
        EXPECT_EQ(glow->id(), tile->id());
        EXPECT_EQ(glow->name(), kGlow);
        EXPECT_EQ(cache()->textureForKey(kGlow), glow);
        EXPECT_EQ(cache()->addImage(kGlow), glow);
        out.glow = glow->uvRect();
        out.spark = spark->uvRect();
        for (eng::Texture* t : {spark, glow}) scene->addChild(eng::Sprite::createWithTexture(t));
        frames(1);
        EXPECT_FALSE(glow->isLoading());
        out.page = gpu.pixels[tile->id()];
        director()->setRenderer(nullptr);
        return out;
    };
    for (int inBetween = 0; inBetween <= kMostInBetween; ++inBetween) {
        SCOPED_TRACE(std::to_string(inBetween) + " pictures in between");
        restart(480, 800);
        const Placed plain = run(false, inBetween);
        restart(480, 800);
        const Placed ahead = run(true, inBetween);
        EXPECT_EQ(ahead.allocations, 0u);
        EXPECT_GT(plain.allocations, 0u) << "a picture asked for plainly is read and decoded then";
        EXPECT_EQ(ahead.glow, plain.glow);
        EXPECT_EQ(ahead.spark, plain.spark);
        EXPECT_TRUE(ahead.page.rgba == plain.page.rgba);
    }
}

}  // namespace
