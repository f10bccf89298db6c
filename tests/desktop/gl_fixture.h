#pragma once
// A hidden window with a GLES 2 context and the renderer drawing into a frame-sized
// texture, so pixels can be read back at any size. Skips when no context can be made.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "df_gles2/gles2_renderer.h"
#include "df_sdl/gl_window.h"
#include "eng/image.h"
#include "eng/render_list.h"

class GlTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<df::sdl::GlWindow>();
        std::string err;
        if (!window->create("desktop test", 64, 64, true, &err)) GTEST_SKIP() << "no GLES 2 context: " << err;
        renderer = std::make_unique<df::gles2::Gles2Renderer>(window->gl());
        ASSERT_TRUE(renderer->contextCreated(&err)) << err;
        renderer->setOffscreen(true);
    }
    void TearDown() override {
        if (renderer) renderer->releaseContextObjects();
        renderer.reset();
        window.reset();
    }

    // Draws the list over `points` design points into a frame of `pixels` and reads it back.
    eng::Image draw(const eng::RenderList& list, eng::Size points, eng::Size pixels) {
        renderer->drawFrame(list, points, pixels);
        eng::Image out;
        EXPECT_TRUE(renderer->readPixels(out));
        return out;
    }

    std::unique_ptr<df::sdl::GlWindow> window;
    std::unique_ptr<df::gles2::Gles2Renderer> renderer;
};

struct Rgba {
    int r, g, b, a;
};

inline Rgba pixelAt(const eng::Image& img, int x, int y) {
    const size_t i = (size_t(y) * size_t(img.width) + size_t(x)) * 4;
    return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2], img.rgba[i + 3]};
}

inline bool near(Rgba p, Rgba q, int tol = 2) {
    return std::abs(p.r - q.r) <= tol && std::abs(p.g - q.g) <= tol && std::abs(p.b - q.b) <= tol;
}

inline std::string str(Rgba p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

// A quad over the design rectangle (x, y, w, h); uv top-left origin as the engine makes them.
inline eng::RenderQuad makeQuad(float x, float y, float w, float h, uint32_t texture, eng::Color4B c, float u0 = 0,
                                float v0 = 0, float u1 = 1, float v1 = 1, eng::BlendFunc blend = {}) {
    eng::RenderQuad q{};
    q.v[0] = {x, y, u0, v1, c.r, c.g, c.b, c.a};
    q.v[1] = {x + w, y, u1, v1, c.r, c.g, c.b, c.a};
    q.v[2] = {x, y + h, u0, v0, c.r, c.g, c.b, c.a};
    q.v[3] = {x + w, y + h, u1, v0, c.r, c.g, c.b, c.a};
    q.texture = texture;
    q.blend = blend;
    q.clip = -1;
    q.node = nullptr;
    q.world = eng::Rect(x, y, w, h);
    return q;
}

inline eng::Image solidImage(int w, int h, std::initializer_list<Rgba> pixels) {
    eng::Image img;
    img.width = w;
    img.height = h;
    for (const Rgba& p : pixels) {
        img.rgba.push_back(uint8_t(p.r));
        img.rgba.push_back(uint8_t(p.g));
        img.rgba.push_back(uint8_t(p.b));
        img.rgba.push_back(uint8_t(p.a));
    }
    return img;
}
