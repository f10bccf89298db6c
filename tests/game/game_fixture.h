#pragma once
// The whole game on the headless host: generated assets, a fresh data folder, a fixed
// wall clock, and the host's first surface at a chosen frame size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "df_headless/runtime.h"
#include "eng/director.h"
#include "eng/log.h"
#include "eng/menu.h"
#include "session/my_singleton.h"
#include "session/session.h"
#include "shell/entry.h"
#include "shell/game_scene.h"

inline const std::string kClick = "Sounds/MATCH 3 BUTTON.mp3";

// The menu item whose normal picture is `image`, anywhere under `n`.
inline eng::MenuItem* findButton(eng::Node* n, const std::string& image) {
    if (auto* item = dynamic_cast<eng::MenuItem*>(n); item && item->imageName() == image) return item;
    for (eng::Node* c : n->getChildren()) {
        if (eng::MenuItem* found = findButton(c, image)) return found;
    }
    return nullptr;
}

// The middle of a node's world rectangle: where a finger taps it.
inline eng::Vec2 worldCentre(const eng::Node* n) {
    const eng::Rect r = n->getWorldBoundingBox();
    return {r.midX(), r.midY()};
}

class GameTest : public ::testing::Test {
protected:
    void SetUp() override { dataDir = makeDataDir(); }
    void TearDown() override {
        stop();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
        if (capturingLog_) eng::setLogSink(nullptr);
    }

    // From now on the debug log's lines go to `log` instead of stderr.
    void captureLog() {
        capturingLog_ = true;
        eng::setLogSink([this](const std::string& line) { log.push_back(line); });
    }
    std::vector<std::string> log;

    static std::string assetsRoot() {
        const char* a = std::getenv("DF_ASSETS");
        return a ? a : "";
    }
    static std::string makeDataDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "df-test-XXXXXX").string();
        return mkdtemp(tmpl.data()) ? tmpl : std::string("/tmp");
    }

    // The host's renderer has its first surface: the application starts.
    void boot(int w = 480, int h = 800, long long clock = 1700000000) {
        stop();
        df::headless::RuntimeOptions o;
        o.frameWidth = w;
        o.frameHeight = h;
        o.clockStart = clock;
        o.assetsRoot = assetsRoot();
        o.dataDir = dataDir;
        runtime = std::make_unique<df::headless::Runtime>(o);
        // Each boot makes a new engine context; the capture goes on in it.
        if (capturingLog_) captureLog();
        shellSurfaceCreated(w, h);
    }
    void stop() {
        if (!runtime) return;
        shellShutdown();
        runtime.reset();
    }
    // Boots and runs the boot sequence up to the main menu.
    void bootToMenu(int w = 480, int h = 800) {
        boot(w, h);
        runtime->advance(7.0);
    }

    void frames(int n) { runtime->frames(n); }
    void advance(double s) { runtime->advance(s); }
    GameScene* root() { return GameScene::sharedScene(); }
    Session* session() { return Session::current(); }
    MySingleton* manager() { return MySingleton::sharedGameManager(); }
    eng::Director* director() { return eng::Director::get(); }
    // The class names of the root layer's children, bottom first, joined by spaces.
    std::string screens() {
        std::string s;
        if (!root()) return s;
        for (eng::Node* c : root()->getChildren()) s += std::string(s.empty() ? "" : " ") + c->typeName();
        return s;
    }

    std::string dataDir;
    std::unique_ptr<df::headless::Runtime> runtime;

private:
    bool capturingLog_ = false;
};
