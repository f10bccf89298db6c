// The engine context: services wired from the description, independent contexts, and one
// tear-down that releases everything in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "df_headless/recording_audio.h"
#include "df_headless/scripted_host.h"
#include "eng/audio.h"
#include "eng/backend/renderer.h"
#include "eng/context.h"
#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/host.h"
#include "eng/image.h"
#include "eng/layer.h"
#include "eng/log.h"
#include "eng/texture.h"
#include "eng/user_default.h"

namespace {

namespace fs = std::filesystem;

// A renderer that draws nothing and keeps the set of texture ids it currently holds: uploading or
// allocating adds an id, destroying removes it. An id uploaded twice counts once, so the set's
// size is the number of distinct textures not yet given back.
class LiveTextures : public eng::Renderer {
public:
    void uploadTexture(uint32_t id, const eng::Image&) override { live.insert(id); }
    void allocateTexture(uint32_t id, int, int) override { live.insert(id); }
    void uploadTextureRegion(uint32_t, int, int, int, int, const uint8_t*) override {}
    void destroyTexture(uint32_t id) override { live.erase(id); }
    void drawFrame(const eng::RenderList&, eng::Size, eng::Size) override { ++draws; }
    std::set<uint32_t> live;
    int draws = 0;
};

// Too wide to be packed into a shared page: a texture of its own.
eng::Image strip() {
    eng::Image img;
    img.width = 600;
    img.height = 1;
    // Four bytes a pixel, 2400 in all, every one 255: opaque white.
    img.rgba.assign(600 * 4, 255);
    return img;
}

TEST(ContextTest, ServicesComeFromTheDescription) {
    LiveTextures renderer;
    df::headless::RecordingAudio audio;
    df::headless::ScriptedHost host;
    std::vector<std::string> log;
    const fs::path data = fs::temp_directory_path() / "df-context-test";
    eng::ContextDesc desc;
    // A fixed clock lets the test compare the Director's time with an exact value.
    desc.clock = [] { return 1234.5; };
    desc.renderer = &renderer;
    desc.audio = &audio;
    desc.host = &host;
    desc.resourceRoot = "/nowhere";
    desc.searchPaths = {"set"};
    desc.dataDirectory = data.string();
    desc.log = [&](const std::string& line) { log.push_back(line); };
    eng::Context* c = eng::createContext(desc);
    EXPECT_EQ(eng::currentContext(), c);

    EXPECT_DOUBLE_EQ(eng::Director::get()->now(), 1234.5);
    EXPECT_EQ(eng::Director::get()->renderer(), &renderer);
    EXPECT_EQ(eng::Audio::get()->backend(), &audio);
    // The ad is asked for in lower case but reaches the host as "showVServe", the spelling under
    // which the scripted host counts it.
    EXPECT_TRUE(eng::host::showAd("showvserve"));
    EXPECT_EQ(host.callsTo("showVServe"), 1u);
    EXPECT_EQ(eng::FileUtils::get()->resourceRoot(), "/nowhere");
    EXPECT_EQ(eng::FileUtils::get()->getSearchPaths(), std::vector<std::string>{"set"});
    // The store's path is the description's data directory with a file name added.
    EXPECT_EQ(eng::userDefault()->path(), (data / "progress.store").string());
    eng::log("hello %d", 7);
    EXPECT_EQ(log, std::vector<std::string>{"hello 7"});

    eng::destroyContext(c);
    EXPECT_EQ(eng::currentContext(), nullptr);
    // No context, no host: skipped, with no answer.
    EXPECT_FALSE(eng::host::showAd("showvserve"));
    EXPECT_FALSE(eng::host::appVersion());
    EXPECT_EQ(host.callsTo("showVServe"), 1u);
    // With an error code, a failed clean-up does not throw out of the test.
    std::error_code ec;
    fs::remove_all(data, ec);
}

TEST(ContextTest, ContextsAreIndependent) {
    df::headless::ScriptedHost hostA, hostB;
    eng::ContextDesc a, b;
    a.host = &hostA;
    b.host = &hostB;
    eng::Context* first = eng::createContext(a);
    // A new context becomes the current one, so this interval is set on `first` alone.
    eng::Director::get()->setAnimationInterval(0.5);
    eng::Context* second = eng::createContext(b);
    eng::host::logEvent("b");
    EXPECT_EQ(hostB.callsTo("sendFlurryEvent"), 1u);
    // The second context starts from the default of 1/60 s, untouched by the 0.5 set on the first.
    EXPECT_DOUBLE_EQ(eng::Director::get()->getAnimationInterval(), 1.0 / 60);

    eng::setCurrentContext(first);
    eng::host::logEvent("a");
    EXPECT_EQ(hostA.callsTo("sendFlurryEvent"), 1u);
    EXPECT_EQ(hostB.callsTo("sendFlurryEvent"), 1u);
    EXPECT_DOUBLE_EQ(eng::Director::get()->getAnimationInterval(), 0.5);

    // `second` is not current at this point, which is what lets the next check tell destroying a
    // context from leaving the current one.
    eng::destroyContext(second);
    EXPECT_EQ(eng::currentContext(), first) << "destroying another context leaves the current one";
    eng::destroyContext(first);
    EXPECT_EQ(eng::currentContext(), nullptr);
}

// The scene goes first, then the caches, so every texture's name goes back to the renderer
// while it is still there; a texture held past the end no longer reaches the dead cache.
TEST(ContextTest, DestroyingReleasesTheSceneAndEveryTexture) {
    LiveTextures renderer;
    eng::ContextDesc desc;
    desc.renderer = &renderer;
    eng::Context* c = eng::createContext(desc);
    eng::Director::get()->setFrameSize(480, 800);
    eng::Scene* scene = eng::Scene::create();
    eng::Director::get()->runWithScene(scene);
    eng::Texture* cached = eng::TextureCache::get()->addImageData("cached", strip());
    eng::Texture* held = eng::TextureCache::get()->addImageData("held", strip(), false);
    ASSERT_NE(cached, nullptr);
    ASSERT_NE(held, nullptr);
    // This reference keeps the texture alive past the context's end, so its id is still in `live`
    // afterwards.
    held->retain();
    // The id is copied now because the last check needs it after `held` has been released and may
    // no longer exist.
    const uint32_t heldId = held->id();
    EXPECT_EQ(eng::frame(1.0 / 60), 1);
    EXPECT_EQ(renderer.draws, 1);
    // Exactly the two strips: nothing else in this frame took a texture from the renderer.
    EXPECT_EQ(renderer.live.size(), 2u);

    eng::destroyContext(c);
    EXPECT_EQ(renderer.live, std::set<uint32_t>{heldId}) << "the cache's own texture is gone";
    held->release();  // outlived its cache, and does not reach into it now
    // Only destroyTexture takes an id out of the set, so its presence here shows that the late
    // release made no call to the renderer.
    EXPECT_EQ(renderer.live, std::set<uint32_t>{heldId});
}

// An application's state belongs to its context: each context answers its own, a new one
// replaces the old, and destroying the context destroys the state first, while the scene
// and the services it holds on to are still there.
class NotedState : public eng::AppState {
public:
    // The notes are held by reference, so the vector must outlive every context that owns such a
    // state.
    NotedState(std::vector<std::string>& notes, std::string name) : notes_(notes), name_(std::move(name)) {}
    // Notes what can still be reached while the state is being destroyed: whether a scene is
    // running, and whether appState() still answers this object. It goes through the Director, so
    // it needs a context that is current and still has its services.
    ~NotedState() override {
        const bool sceneThere = eng::Director::get()->getRunningScene() != nullptr;
        notes_.push_back(name_ + (sceneThere ? " went, the scene still there" : " went, no scene"));
        notes_.push_back(std::string("current then: ") + (eng::appState() == this ? "itself" : "not itself"));
    }

private:
    std::vector<std::string>& notes_;
    std::string name_;
};

TEST(ContextTest, AnApplicationStateBelongsToItsContext) {
    std::vector<std::string> notes;
    eng::Context* first = eng::createContext({});
    EXPECT_EQ(eng::appState(), nullptr);
    eng::setAppState(std::make_unique<NotedState>(notes, "a"));
    // Kept only to compare addresses later; the context owns the state, and the pointer is dead
    // once `first` is destroyed.
    eng::AppState* a = eng::appState();
    eng::Director::get()->setFrameSize(480, 800);
    eng::Director::get()->runWithScene(eng::Scene::create());

    eng::Context* second = eng::createContext({});
    EXPECT_EQ(eng::appState(), nullptr) << "a new context holds none";
    eng::setAppState(std::make_unique<NotedState>(notes, "b"));
    // Setting "c" destroys "b" at once, not when the context ends. No scene was ever run in
    // `second`, hence "no scene", and appState() has already stopped answering "b" when its
    // destructor runs.
    eng::setAppState(std::make_unique<NotedState>(notes, "c"));
    EXPECT_EQ(notes, (std::vector<std::string>{"b went, no scene", "current then: not itself"}));
    notes.clear();
    eng::destroyContext(second);
    EXPECT_EQ(notes, (std::vector<std::string>{"c went, no scene", "current then: not itself"}));
    notes.clear();

    // Destroying the current context leaves none current, so `first` has to be chosen again before
    // its state can be asked for. Its state also reads the Director as it goes, and must find the
    // scene of its own context there.
    eng::setCurrentContext(first);
    EXPECT_EQ(eng::appState(), a);
    eng::destroyContext(first);
    EXPECT_EQ(notes, (std::vector<std::string>{"a went, the scene still there", "current then: not itself"}));
    EXPECT_EQ(eng::appState(), nullptr);
}

}  // namespace
