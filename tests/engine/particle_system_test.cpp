/*
 * Drives eng::ParticleSystem through simulated frames and checks particle counts, positions,
 * quads, log lines and shared resources. Most cases build a description with still(), place it
 * with add() at (200, 300), step the clock with frames() or runtime->advance(), then read either
 * the system or the director's render list. The file-based cases write plists and pictures into
 * the scratch folder first and go through create() or prepare(). Expected numbers are worked out
 * from 60 frames to the second and from that fixed position, so changing either shifts many of
 * them. Cases that loop over settings and count quads call restart() each time, which keeps one
 * round's particles out of the next.
 */
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "eng/backend/renderer.h"
#include "eng/director.h"
#include "eng/particle_system.h"
#include "eng/texture.h"
#include "media_fixture.h"

namespace {

// Builders shared by the cases: descriptions made in code, plist text assembled from strings, and
// a reader that turns quads back into positions.
class ParticleSystemTest : public MediaTest {
protected:
    // A still emitter: every particle stays where it was born unless a case says otherwise.
    eng::ParticleDesc still(int max, float life, float rate, float duration = -1) {
        // Fields not set here keep the engine's defaults, and some cases rely on that, such as the
        // upward angle used by the speed case.
        eng::ParticleDesc d;
        d.maxParticles = max;
        d.life = life;
        d.emissionRate = rate;
        // A duration of -1 means the emitter never stops by itself.
        d.duration = duration;
        d.startSize = 8;
        // The picture travels inside the description, so these systems have a texture without any
        // file on disk.
        d.embeddedImage = solid(4, 4);
        return d;
    }
    // Puts a system under the given parent, or under the scene when there is none. The returned
    // pointer is plain, so a case that expects the system to leave its parent holds it in a RefPtr
    // to go on reading it.
    eng::ParticleSystem* add(const eng::ParticleDesc& d, eng::Node* parent = nullptr, const char* name = "fx") {
        eng::ParticleSystem* ps = eng::ParticleSystem::createWithDesc(d, name);
        // Position checks add their offsets to this point, and the size check centres its
        // rectangle on it.
        ps->setPosition(200, 300);
        (parent ? parent : scene)->addChild(ps);
        return ps;
    }
    static std::string entry(const std::string& key, const std::string& value) {
        return "<key>" + key + "</key>" + value;
    }
    static std::string real(double v) { return "<real>" + std::to_string(v) + "</real>"; }
    static std::string plist(const std::string& entries) {
        return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + entries + "</dict></plist>";
    }
    // Encodes bytes for the textureImageData entry. Three bytes form one 24-bit number that is cut
    // into four 6-bit indexes; missing bytes count as zero and their characters become '='. The
    // single byte 0x4D gives n = 0x4D0000, indexes 19 and 16, and so "TQ==".
    static std::string base64(const std::vector<uint8_t>& in) {
        static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        for (size_t i = 0; i < in.size(); i += 3) {
            const uint32_t n =
                uint32_t(in[i]) << 16 | (i + 1 < in.size() ? in[i + 1] << 8 : 0) | (i + 2 < in.size() ? in[i + 2] : 0);
            out += t[n >> 18 & 63];
            out += t[n >> 12 & 63];
            out += i + 1 < in.size() ? t[n >> 6 & 63] : '=';
            out += i + 2 < in.size() ? t[n & 63] : '=';
        }
        return out;
    }
    // Takes the middle of each quad in the list whatever node drew it, so it describes one system
    // only while nothing else in the scene draws.
    static std::vector<eng::Vec2> centres(const eng::RenderList& list) {
        std::vector<eng::Vec2> c;
        for (const eng::RenderQuad& q : list.quads()) c.push_back({q.world.midX(), q.world.midY()});
        return c;
    }
};

TEST_F(ParticleSystemTest, EmissionFollowsRateLifeAndTheCap) {
    // In the second row 120 a second living 0.25 s settles at 30. In the third, 100 would be born
    // in the second and none would die within 5 s, so only the pool of 20 holds the count down.
    const struct {
        int max;
        float life, rate, seconds;
        double expected;
    } cases[] = {
        {100, 2, 50, 1, 50},        // still filling: rate x time
        {1000, 0.25f, 120, 1, 30},  // steady: rate x life
        {20, 5, 100, 1, 20},        // held at the pool size
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.max);
        restart(480, 800);
        eng::ParticleSystem* ps = add(still(c.max, c.life, c.rate));
        EXPECT_EQ(ps->totalParticles(), c.max);
        // The highest count is tracked on every frame because a brief overshoot of the pool would
        // not show in the final count.
        size_t most = 0;
        const int n = int(std::lround(c.seconds * 60));
        for (int i = 0; i < n; ++i) {
            frames(1);
            most = std::max(most, ps->particleCount());
        }
        // The slack of 2 absorbs births and deaths that fall on either side of a frame boundary.
        EXPECT_NEAR(double(ps->particleCount()), c.expected, 2);
        EXPECT_LE(most, size_t(c.max));
        // One quad per living particle; this holds because the system is the only thing drawn in
        // the fresh scene.
        EXPECT_EQ(director()->renderList().quads().size(), ps->particleCount());
    }
}

TEST_F(ParticleSystemTest, AFiniteSystemStopsThenRemovesItself) {
    for (bool autoRemove : {true, false}) {
        SCOPED_TRACE(autoRemove);
        restart(480, 800);
        // A separate parent lets the child count show the removal without depending on what else
        // the scene holds.
        eng::Node* holder = eng::Node::create();
        scene->addChild(holder);
        // The reference keeps the system readable after it has left its parent. It emits for 0.5 s
        // and each particle lives 0.25 s, so the last one is gone by about 0.75 s.
        eng::RefPtr<eng::ParticleSystem> ps = add(still(100, 0.25f, 40, 0.5f), holder);
        EXPECT_TRUE(ps->isAutoRemoveOnFinish());
        ps->setAutoRemoveOnFinish(autoRemove);
        runtime->advance(0.4);
        EXPECT_TRUE(ps->isActive());
        // The total is now 0.55 s, just past the duration, while particles born after about 0.3 s
        // are still alive.
        runtime->advance(0.15);
        EXPECT_FALSE(ps->isActive());
        EXPECT_GT(ps->particleCount(), 0u);  // the last ones live out their life
        const size_t left = ps->particleCount();
        frames(1);
        // Nothing is born after the stop, so the count can only stay or fall.
        EXPECT_LE(ps->particleCount(), left);
        // This brings the clock to about 0.87 s, beyond the end of the last particle's life.
        runtime->advance(0.3);
        EXPECT_EQ(ps->particleCount(), 0u);
        EXPECT_EQ(holder->getChildrenCount(), autoRemove ? 0u : 1u);
        EXPECT_EQ(ps->getParent(), autoRemove ? nullptr : holder);
    }
}

TEST_F(ParticleSystemTest, AnEndlessSystemKeepsGoingUntilStopped) {
    eng::RefPtr<eng::ParticleSystem> ps = add(still(200, 0.5f, 60));
    runtime->advance(10);
    EXPECT_TRUE(ps->isActive());
    // 60 a second living 0.5 s gives 30. The pool of 200 is never reached, so the rate and life
    // alone set the count.
    EXPECT_NEAR(double(ps->particleCount()), 30, 2);
    ps->stopSystem();
    // Longer than the 0.5 s life, so every particle alive at the stop has expired. Auto-removal is
    // on by default, which is why the parent is then null.
    runtime->advance(0.6);
    EXPECT_EQ(ps->particleCount(), 0u);
    EXPECT_EQ(ps->getParent(), nullptr);
}

TEST_F(ParticleSystemTest, SameEffectSameParticlesAndTheGameRandomIsUntouched) {
    eng::ParticleDesc d = still(50, 1, 30);
    d.speed = 80;
    d.speedVar = 40;
    d.angleVar = 180;
    d.posVar = {10, 10};
    d.startSizeVar = 4;
    // The first number after seeding is noted and the seed set again. If emitting drew from the
    // same generator, the lrand48() call after the frames would return a later number instead.
    srand48(7);
    const long first = lrand48();
    srand48(7);
    eng::ParticleSystem* one = add(d);
    eng::ParticleSystem* two = add(d);
    // 200 above the first system; cloud() takes that difference off again so the two sets can be
    // compared directly.
    two->setPosition(200, 500);
    frames(20);
    EXPECT_EQ(lrand48(), first);

    // Both systems draw into one render list, so quads are picked out by the node that made them.
    auto cloud = [&](const eng::Node* n, float dy) {
        std::vector<eng::Vec2> c;
        for (const eng::RenderQuad& q : director()->renderList().quads()) {
            if (q.node == n) c.push_back({q.world.midX(), q.world.midY() - dy});
        }
        return c;
    };
    const std::vector<eng::Vec2> a = cloud(one, 0), b = cloud(two, 200);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 5u);
    bool spread = false;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].x, b[i].x, 1e-3);
        EXPECT_NEAR(a[i].y, b[i].y, 1e-3);
        // Without this check the comparison would also pass if every particle were born at one
        // spot.
        spread = spread || std::abs(a[i].x - a[0].x) > 1;
    }
    EXPECT_TRUE(spread);  // the variances are in use

    // A reset plays the same effect again.
    one->resetSystem();
    two->removeFromParent();
    // The same number of frames as the first run, so both clouds are at the same age and can be
    // compared index by index.
    frames(20);
    const std::vector<eng::Vec2> replay = cloud(one, 0);
    ASSERT_EQ(replay.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(replay[i].y, a[i].y, 1e-3);
}

TEST_F(ParticleSystemTest, PausesWithTheDirectorAndWithItsNode) {
    // With a life of 5 s and about one second of running time in total, no particle dies and the
    // pool of 100 never fills. A changed count can therefore only come from emission.
    eng::ParticleDesc d = still(100, 5, 30);
    d.speed = 50;
    eng::ParticleSystem* ps = add(d);
    frames(30);
    const size_t count = ps->particleCount();
    const std::vector<eng::Vec2> before = centres(director()->renderList());
    director()->pause();
    frames(30);
    // While the director is paused the frames still produce a render list, and it must hold the
    // same particles at the same height.
    EXPECT_EQ(ps->particleCount(), count);
    EXPECT_EQ(centres(director()->renderList()).size(), before.size());
    EXPECT_EQ(centres(director()->renderList())[0].y, before[0].y);
    director()->resume();
    // The director runs again here, so only the node's own pause can be holding the count.
    ps->pauseSchedulerAndActions();
    frames(30);
    EXPECT_EQ(ps->particleCount(), count);
    ps->resumeSchedulerAndActions();
    frames(30);
    EXPECT_GT(ps->particleCount(), count);
}

TEST_F(ParticleSystemTest, GravityAndRadiusModesMoveParticles) {
    // A pool of one with a rate of 1000 a second gets its particle in the first frame, and the 10
    // s life keeps that same particle for the whole measurement.
    eng::ParticleDesc rising = still(1, 10, 1000);
    rising.speed = 60;  // straight up: the angle defaults to 90 degrees
    eng::ParticleDesc circling = still(1, 10, 1000);
    circling.emitterType = eng::kEmitterRadius;
    circling.angle = 0;
    // Equal radii keep the distance constant, so only the angle changes: 90 degrees in one second
    // takes the particle from (40, 0) to (0, 40).
    circling.maxRadius = circling.minRadius = 40;
    circling.rotatePerSecond = 90;
    eng::ParticleDesc falling = still(1, 10, 1000);
    falling.gravity = {0, -100};
    const struct {
        const char* name;
        eng::ParticleDesc desc;
        eng::Vec2 after1s;  // from the emitter
        float tolerance;
    } cases[] = {
        {"speed", rising, {0, 60}, 0.01f},
        {"radius", circling, {0, 40}, 0.05f},
        {"gravity", falling, {0, -50}, 1.0f},  // half g t squared, stepped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart(480, 800);
        add(c.desc);
        // At speed 60 a frame moves the particle by 1, so a tolerance of 0.01 also demands that it
        // moves in the very frame it is born. For gravity, adding up 60 steps can miss the exact
        // 50 by about 0.83, hence the tolerance of 1.
        frames(60);
        const std::vector<eng::Vec2> at = centres(director()->renderList());
        ASSERT_EQ(at.size(), 1u);
        EXPECT_NEAR(at[0].x, 200 + c.after1s.x, c.tolerance);
        EXPECT_NEAR(at[0].y, 300 + c.after1s.y, c.tolerance);
    }
}

TEST_F(ParticleSystemTest, QuadsCarryPremultipliedColourSizeAndBlend) {
    // Colours are already multiplied by alpha when drawn, so a source factor of kBlendSrcAlpha
    // must become kBlendOne or alpha would be applied twice. Other source factors pass through
    // unchanged.
    const struct {
        int src, dst;
        eng::BlendFunc drawn;
    } cases[] = {
        {eng::kBlendSrcAlpha, eng::kBlendOne, {eng::kBlendOne, eng::kBlendOne}},
        {eng::kBlendSrcAlpha, eng::kBlendOneMinusSrcAlpha, {eng::kBlendOne, eng::kBlendOneMinusSrcAlpha}},
        {eng::kBlendOne, eng::kBlendOne, {eng::kBlendOne, eng::kBlendOne}},
        {eng::kBlendDstColor, eng::kBlendZero, {eng::kBlendDstColor, eng::kBlendZero}},
    };
    for (const auto& c : cases) {
        restart(480, 800);
        eng::ParticleDesc d = still(1, 10, 1000);
        d.blendSrc = c.src;
        d.blendDst = c.dst;
        // Equal start and end colours make the result independent of the particle's age.
        // Premultiplied, red is 1 x 0.5 x 255 = 127.5, rounded to 128, and green is 0.5 x 0.5 x
        // 255 = 63.75, rounded to 64.
        d.startColor = d.endColor = {1, 0.5f, 0, 0.5f};
        d.startSize = 10;
        eng::ParticleSystem* ps = add(d);
        const eng::RenderList& list = drawn();
        ASSERT_EQ(list.quads().size(), 1u);
        const eng::RenderQuad& q = list.quads()[0];
        EXPECT_EQ(q.blend, c.drawn);
        EXPECT_EQ(ps->getBlendFunc(), c.drawn);
        // The 10 x 10 quad is centred on the emitter, so its corner lies 5 below and left of (200,
        // 300).
        EXPECT_EQ(q.world, eng::Rect(195, 295, 10, 10));
        EXPECT_EQ(q.texture, ps->getTexture()->id());
        EXPECT_EQ(eng::Color4B(q.v[0].r, q.v[0].g, q.v[0].b, q.v[0].a), eng::Color4B(128, 64, 0, 128));
        // A fully transparent system must add no quads at all, rather than invisible ones.
        ps->setOpacity(0);
        EXPECT_TRUE(drawn().quads().empty());
    }
}

TEST_F(ParticleSystemTest, PlistTexturesBesideTheFileOnTheSearchPathOrEmbedded) {
    // The three pictures are 8, 6 and 5 pixels wide, so a texture's width tells which one was
    // picked.
    writePng("fx/spark.png", solid(8, 8, 255, 0, 0));
    writePng("top.png", solid(6, 6));
    const std::string body = entry("maxParticles", real(40)) + entry("particleLifespan", real(0.5)) +
                             entry("duration", real(-1)) + entry("blendFuncSource", "<integer>770</integer>") +
                             entry("blendFuncDestination", "<integer>1</integer>");
    writeFile("fx/beside.plist", plist(body + entry("textureFileName", "<string>spark.png</string>")));
    writeFile("fx/searched.plist", plist(body + entry("textureFileName", "<string>top.png</string>")));
    const std::vector<uint8_t> png = eng::encodePng(solid(5, 5, 0, 0, 255));
    writeFile("embedded.plist", plist(body + entry("textureImageData", "<string>" + base64(png) + "</string>")));

    eng::ParticleSystem* beside = eng::ParticleSystem::create("fx/beside.plist");
    ASSERT_NE(beside->getTexture(), nullptr);
    EXPECT_EQ(beside->getTexture()->pixelsWide(), 8);
    EXPECT_EQ(beside->imageName(), "fx/beside.plist");
    EXPECT_EQ(beside->totalParticles(), 40);
    // The file gives no rate, so it is derived as pool size over life: 40 / 0.5 = 80.
    EXPECT_NEAR(beside->desc().emissionRate, 80, 1e-3);
    EXPECT_TRUE(beside->isActive());

    eng::ParticleSystem* searched = eng::ParticleSystem::create("fx/searched.plist");
    ASSERT_NE(searched->getTexture(), nullptr);
    EXPECT_EQ(searched->getTexture(), eng::TextureCache::get()->textureForKey("top.png"));

    eng::ParticleSystem* embedded = eng::ParticleSystem::create("embedded.plist");
    eng::ParticleSystem* again = eng::ParticleSystem::create("embedded.plist");
    ASSERT_NE(embedded->getTexture(), nullptr);
    EXPECT_EQ(embedded->getTexture()->pixelsWide(), 5);
    // An embedded picture has no file name of its own and is cached under the plist's name, which
    // is how the second system finds the same texture.
    EXPECT_EQ(embedded->getTexture(), eng::TextureCache::get()->textureForKey("embedded.plist"));
    EXPECT_EQ(again->getTexture(), embedded->getTexture());

    scene->addChild(beside);
    frames(10);
    EXPECT_GT(beside->particleCount(), 0u);
    EXPECT_EQ(director()->renderList().quads().at(0).blend, (eng::BlendFunc{eng::kBlendOne, eng::kBlendOne}));
}

TEST_F(ParticleSystemTest, BadFilesGiveInactiveEmptySystems) {
    writeFile("broken.plist", "<plist><dict><key>maxParticles</key>");
    writeFile("bare.plist", plist(entry("maxParticles", real(10))));  // names no texture
    for (const char* file : {"missing.plist", "broken.plist", "bare.plist"}) {
        SCOPED_TRACE(file);
        // Each file is tried twice because its problem must be logged once, not once per system.
        for (int i = 0; i < 2; ++i) {
            eng::ParticleSystem* ps = eng::ParticleSystem::create(file);
            ASSERT_NE(ps, nullptr);
            EXPECT_FALSE(ps->isActive());
            scene->addChild(ps);
        }
        frames(5);
        EXPECT_EQ(logged(file), 1u + (std::string(file) == "missing.plist"));  // and the search path's own line
    }
    // Three files twice over make six. Systems that never became active are not auto-removed, even
    // after several frames.
    EXPECT_EQ(scene->getChildrenCount(), 6u);
    EXPECT_TRUE(director()->renderList().quads().empty());
}

TEST_F(ParticleSystemTest, DescriptionsMadeInCodeAreClamped) {
    // A pool of 0 is raised to 1, a duration that is not a number becomes -1, and the negative
    // rate emits nothing. At the other end a pool of 1000000 is cut to 2000.
    eng::ParticleDesc d = still(0, 1, 10);
    d.duration = NAN;
    d.emissionRate = -5;
    eng::ParticleSystem* ps = add(d);
    EXPECT_EQ(ps->totalParticles(), 1);
    EXPECT_EQ(ps->duration(), -1);
    frames(30);
    EXPECT_EQ(ps->particleCount(), 0u);
    d.maxParticles = 1000000;
    EXPECT_EQ(add(d)->totalParticles(), 2000);
}

// Systems of one file share its description and texture; the file is resolved and read
// once, until the search path changes.
TEST_F(ParticleSystemTest, SystemsOfOneFileShareOneReadingOfIt) {
    writePng("spark.png", solid(8, 8));
    const std::string body = entry("maxParticles", real(20)) + entry("particleLifespan", real(0.5)) +
                             entry("duration", real(0.2)) + entry("textureFileName", "<string>spark.png</string>");
    writeFile("fx.plist", plist(body));
    eng::ParticleSystem* a = eng::ParticleSystem::create("fx.plist");
    eng::ParticleSystem* b = eng::ParticleSystem::create("fx.plist");
    // Comparing addresses, not values, shows that both systems refer to one description object.
    EXPECT_EQ(&a->desc(), &b->desc());
    EXPECT_EQ(a->getTexture(), b->getTexture());
    // The file goes: systems of it are still made from the reading.
    std::filesystem::remove(dir / "fx.plist");
    eng::ParticleSystem* c = eng::ParticleSystem::create("fx.plist");
    EXPECT_TRUE(c->isActive());
    EXPECT_EQ(&c->desc(), &a->desc());
    // Another search path: the name is resolved again (and found nowhere now).
    eng::FileUtils::get()->setSearchPaths({dir.string(), (dir / "other").string()});
    EXPECT_FALSE(eng::ParticleSystem::create("fx.plist")->isActive());
}

// Prepared with a renderer, a file is read and its picture asked for ahead, silently; the
// first system made from it reports its warnings, and the picture is there.
TEST_F(ParticleSystemTest, APreparedFileReportsWhenItsFirstSystemIsMade) {
    NullRenderer gpu;
    // The renderer is a local object, so it is taken off the director again at the end of the
    // case, before it is destroyed.
    director()->setRenderer(&gpu);
    writePng("petal.png", solid(8, 8, 255, 0, 0));
    // The particle size is far outside the accepted range, which gives the file a warning to hold
    // back until create().
    writeFile("warned.plist",
              plist(entry("maxParticles", real(20)) + entry("particleLifespan", real(0.5)) +
                    entry("startParticleSize", real(99999)) + entry("textureFileName", "<string>petal.png</string>")));
    eng::ParticleSystem::prepare("warned.plist");
    eng::ParticleSystem::prepare("absent.plist");
    EXPECT_TRUE(logLines.empty());
    // Only one is pending: the absent file leads to no picture.
    EXPECT_EQ(eng::TextureCache::get()->pendingCount(), 1u);  // the picture, decoding
    eng::ParticleSystem* ps = eng::ParticleSystem::create("warned.plist");
    EXPECT_EQ(logged("warned.plist: startParticleSize"), 1u);
    ASSERT_NE(ps->getTexture(), nullptr);
    EXPECT_EQ(ps->getTexture()->pixelsWide(), 8);
    eng::ParticleSystem::create("warned.plist");
    // Counting every line that names the file shows that the second system repeats no warning and
    // adds no other.
    EXPECT_EQ(logged("warned.plist"), 1u);
    EXPECT_FALSE(eng::ParticleSystem::create("absent.plist")->isActive());
    EXPECT_EQ(logged("absent.plist"), 2u);  // not found, and the effect's own line
    director()->setRenderer(nullptr);
}

// Prepared, a file's first system finds what it reports and draws with ready: the names of
// its picture, the picture asked for ahead, an embedded picture's texture. Once systems of
// its size have played and gone, making it takes nothing from the heap (a round's first
// burst of each colour comes in a touch end).
TEST_F(ParticleSystemTest, APreparedFilesFirstSystemAllocatesNothingOnceSystemsOfItsSizeHaveGone) {
    if (!eng::Ref::objectsPooled()) GTEST_SKIP() << "objects come from the heap in sanitizer builds";
    NullRenderer gpu;
    director()->setRenderer(&gpu);
    // All three files share these values, so the pool size that the warm-up leaves behind fits the
    // systems measured later.
    const std::string body =
        entry("maxParticles", real(20)) + entry("particleLifespan", real(0.1)) + entry("duration", real(0.1));
    writePng("warm_up_spark_picture.png", solid(8, 8));
    // Names this long do not fit in a std::string's in-place buffer, so building or copying one
    // while measuring would show up as an allocation.
    writePng("fx/burst_petal_picture.png", solid(6, 6, 255, 0, 0));
    const std::vector<uint8_t> png = eng::encodePng(solid(5, 5, 0, 0, 255));
    writeFile("warm_up_effect.plist",
              plist(body + entry("textureFileName", "<string>warm_up_spark_picture.png</string>")));
    writeFile("fx/beside_burst.plist",
              plist(body + entry("textureFileName", "<string>burst_petal_picture.png</string>")));
    writeFile("embedded_burst.plist", plist(body + entry("textureImageData", "<string>" + base64(png) + "</string>")));
    for (const char* f : {"warm_up_effect.plist", "fx/beside_burst.plist", "embedded_burst.plist"})
        eng::ParticleSystem::prepare(f);
    // Decoding must be over before anything is counted, or its allocations could fall inside the
    // measured stretch.
    eng::TextureCache::get()->finishLoading();
    // Two are warmed up because the two measured systems are alive together: the first stays in
    // the scene while the second is made.
    for (int i = 0; i < 2; ++i) scene->addChild(eng::ParticleSystem::create("warm_up_effect.plist"));
    runtime->advance(0.5);
    // The warm-up systems must really be gone, since only then is their memory free to be used
    // again.
    ASSERT_EQ(scene->getChildrenCount(), 0u);
    frames(2);
    for (const char* f : {"fx/beside_burst.plist", "embedded_burst.plist"}) {
        SCOPED_TRACE(f);
        // The count spans create() and addChild() only; the checks that follow stay outside it.
        const size_t before = df::bench::allocations();
        eng::ParticleSystem* ps = eng::ParticleSystem::create(f);
        scene->addChild(ps);
        EXPECT_EQ(df::bench::allocations() - before, 0u);
        EXPECT_TRUE(ps->isActive());
        ASSERT_NE(ps->getTexture(), nullptr);
    }
    EXPECT_EQ(eng::ParticleSystem::create("fx/beside_burst.plist")->getTexture()->pixelsWide(), 6);
    EXPECT_EQ(eng::ParticleSystem::create("embedded_burst.plist")->getTexture()->pixelsWide(), 5);
    EXPECT_EQ(eng::TextureCache::get()->textureForKey("embedded_burst.plist"),
              eng::ParticleSystem::create("embedded_burst.plist")->getTexture());
    // Well-formed files must also stay silent through both preparing and creating.
    EXPECT_TRUE(logLines.empty());
    director()->setRenderer(nullptr);
}

}  // namespace
