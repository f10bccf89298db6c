// The boot asks for the pictures of the screens after it ahead: with a renderer, the
// menu, the board and the result screen decode none of their pictures on the main thread,
// and their labels read no font file.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "eng/backend/renderer.h"
#include "eng/image.h"
#include "eng/label.h"
#include "eng/texture.h"
#include "game_fixture.h"
#include "shell/app_delegate.h"

namespace {

// Keeps nothing but how many pixels went up under each texture name.
class NoGpu : public eng::Renderer {
public:
    void uploadTexture(uint32_t id, const eng::Image& i) override {
        uploaded[id] += size_t(i.width) * size_t(i.height);
    }
    void uploadTextureRegion(uint32_t id, int, int, int w, int h, const uint8_t*) override {
        uploaded[id] += size_t(w) * size_t(h);
    }
    void allocateTexture(uint32_t, int, int) override {}
    void destroyTexture(uint32_t) override {}
    void drawFrame(const eng::RenderList&, eng::Size, eng::Size) override {}
    std::map<uint32_t, size_t> uploaded;
};

class PicturesAheadTest : public GameTest, public ::testing::WithParamInterface<eng::Size> {
protected:
    // The boot on a host with a renderer, which is when pictures are asked for ahead.
    void bootDrawing(int w, int h, bool lookAheadFirst = false) {
        stop();
        gpu_.uploaded.clear();
        df::headless::RuntimeOptions o;
        o.frameWidth = w;
        o.frameHeight = h;
        o.assetsRoot = assetsRoot();
        o.dataDir = dataDir;
        runtime = std::make_unique<df::headless::Runtime>(o);
        eng::Director::get()->setRenderer(&gpu_);
        if (lookAheadFirst) {
            shellLookAhead(w, h);
            lookedAhead_ = eng::TextureCache::get()->pendingCount();
            launchedEarly_ = shellStarted() || GameScene::sharedScene() != nullptr;
        }
        shellSurfaceCreated(w, h);
    }
    // The first frame's pictures after that frame: their sizes and the pixels that went up.
    std::string firstFramePictures() {
        runtime->frames(1);
        std::string s;
        for (const char* name : {"Menu_bg.png", "Menu_bg_hd.png", "logo.png"}) {
            const eng::Texture* t = eng::TextureCache::get()->textureForKey(name);
            if (!t) continue;
            s += std::string(name) + " " + std::to_string(t->pixelsWide()) + "x" + std::to_string(t->pixelsHigh()) +
                 ", " + std::to_string(gpu_.uploaded[t->id()]) + " up; ";
        }
        return s;
    }
    size_t lookedAhead_ = 0;
    bool launchedEarly_ = false;
    // Pictures decoded when asked for since the last call.
    std::vector<std::string> decodedSince() {
        const std::vector<std::string>& all = eng::TextureCache::get()->decodedWhenAskedFor();
        std::vector<std::string> fresh(all.begin() + std::ptrdiff_t(seen_), all.end());
        seen_ = all.size();
        return fresh;
    }
    NoGpu gpu_;
    size_t seen_ = 0;
};

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& n : v) s += (s.empty() ? "" : ", ") + n;
    return s;
}

TEST_P(PicturesAheadTest, TheMenuTheBoardAndTheResultScreenDecodeNothingWhenShown) {
    if (assetsRoot().empty()) GTEST_SKIP() << "DF_ASSETS is not set (ctest sets it)";
    const eng::Size frame = GetParam();
    bootDrawing(int(frame.width), int(frame.height));
    runtime->advance(7.5);
    EXPECT_EQ(joined(decodedSince()), "") << "the boot and the menu";
    eng::MenuItem* play = findButton(GameScene::sharedScene(), "Menu_btn_P_1.png");
    ASSERT_NE(play, nullptr);
    runtime->tap(worldCentre(play));
    runtime->advance(8);
    // The round in play: a chain of four, as docs/screenshots.script plays it.
    runtime->touchDown(0, {77, 420});
    for (eng::Vec2 p : {eng::Vec2{132, 420}, eng::Vec2{132, 475}}) {
        runtime->frames(1);
        runtime->touchMove(0, p);
    }
    runtime->frames(1);
    runtime->touchUp(0, {187, 475});
    runtime->advance(72);
    EXPECT_NE(findButton(GameScene::sharedScene(), "gameO_btn_menu_1.png"), nullptr) << "the result screen is up";
    EXPECT_EQ(joined(decodedSince()), "") << "the board, a chain, the round's end and the result screen";
    eng::MenuItem* retry = findButton(GameScene::sharedScene(), "gameO_btn_P_1.png");
    ASSERT_NE(retry, nullptr);
    runtime->tap(worldCentre(retry));
    runtime->advance(4);
    EXPECT_EQ(joined(decodedSince()), "") << "the next round and its tip";
    // The score labels' fonts were read while the boot ran.
    EXPECT_EQ(joined(eng::Label::fontsReadWhenMade()), "");
}

// Before the surface, the pictures of the first frame start decoding from the art set the
// launch will choose; the launch and its first frame are the same as without it.
TEST_P(PicturesAheadTest, LookingAheadBeforeTheSurfaceStartsTheFirstFrameFromTheSameArtSet) {
    if (assetsRoot().empty()) GTEST_SKIP() << "DF_ASSETS is not set (ctest sets it)";
    const eng::Size frame = GetParam();
    bootDrawing(int(frame.width), int(frame.height));
    const std::string plain = firstFramePictures();
    const std::vector<std::string> plainDecoded = decodedSince();
    seen_ = 0;

    bootDrawing(int(frame.width), int(frame.height), true);
    EXPECT_EQ(lookedAhead_, 2u) << "the boot's background and the logo, nothing else";
    EXPECT_FALSE(launchedEarly_);
    EXPECT_EQ(firstFramePictures(), plain);
    EXPECT_EQ(joined(decodedSince()), joined(plainDecoded));
    EXPECT_EQ(eng::Director::get()->getContentScaleFactor(), chooseArtSet(frame.width).contentScale);
}

INSTANTIATE_TEST_SUITE_P(Frames, PicturesAheadTest,
                         ::testing::Values(eng::Size(480, 800), eng::Size(1080, 1920), eng::Size(480, 854),
                                           eng::Size(720, 1280), eng::Size(800, 1232), eng::Size(320, 480),
                                           eng::Size(800, 1280), eng::Size(1080, 2400)),
                         [](const ::testing::TestParamInfo<eng::Size>& i) {
                             return std::to_string(int(i.param.width)) + "x" + std::to_string(int(i.param.height));
                         });

}  // namespace
