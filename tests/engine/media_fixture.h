#pragma once
// An engine with a scratch folder as its only search path, pictures made in memory and
// the log captured.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "eng/backend/renderer.h"
#include "eng/file_utils.h"
#include "eng/image.h"
#include "eng/log.h"
#include "eng/render_list.h"
#include "eng/texture.h"
#include "engine_fixture.h"

// A renderer that takes everything and draws nothing: code that only looks ahead or
// uploads with a renderer present runs as it would on a device.
struct NullRenderer : eng::Renderer {
    void uploadTexture(uint32_t, const eng::Image&) override {}
    void uploadTextureRegion(uint32_t, int, int, int, int, const uint8_t*) override {}
    void allocateTexture(uint32_t, int, int) override {}
    void destroyTexture(uint32_t) override {}
    void drawFrame(const eng::RenderList&, eng::Size, eng::Size) override {}
};

class MediaTest : public EngineTest {
protected:
    static constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    void SetUp() override {
        char tmpl[] = "/tmp/df_media_XXXXXX";
        const char* made = mkdtemp(tmpl);
        ASSERT_NE(made, nullptr);
        dir = made;
        EngineTest::SetUp();
        usePaths();
        eng::setLogSink([this](const std::string& line) { logLines.push_back(line); });
    }
    void TearDown() override {
        EngineTest::TearDown();
        eng::setLogSink(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // A new engine (and frame size) with the scratch folder searched again.
    void restart(int w, int h) {
        start(w, h);
        usePaths();
    }
    void usePaths() { eng::FileUtils::get()->setSearchPaths({dir.string()}); }

    static eng::Image solid(int w, int h, uint8_t r = 255, uint8_t g = 255, uint8_t b = 255, uint8_t a = 255) {
        eng::Image img;
        img.width = w;
        img.height = h;
        img.rgba.resize(size_t(w) * size_t(h) * 4);
        for (size_t i = 0; i < img.rgba.size(); i += 4) {
            img.rgba[i] = r, img.rgba[i + 1] = g, img.rgba[i + 2] = b, img.rgba[i + 3] = a;
        }
        return img;
    }
    void writeFile(const std::string& name, const std::string& bytes) {
        const std::filesystem::path p = dir / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    void writePng(const std::string& name, const eng::Image& img) {
        const std::vector<uint8_t> png = eng::encodePng(img);
        writeFile(name, std::string(png.begin(), png.end()));
    }
    void copyFile(const std::string& from, const std::string& name) {
        std::filesystem::create_directories((dir / name).parent_path());
        std::filesystem::copy_file(from, dir / name, std::filesystem::copy_options::overwrite_existing);
    }
    size_t logged(const std::string& needle) const {
        size_t n = 0;
        for (const std::string& l : logLines) n += l.find(needle) != std::string::npos;
        return n;
    }
    // Steps one frame and returns what it drew.
    const eng::RenderList& drawn() {
        frames(1);
        return director()->renderList();
    }

    std::filesystem::path dir;
    std::vector<std::string> logLines;
};
