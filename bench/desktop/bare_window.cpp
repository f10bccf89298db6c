// The floor for a whole process: an SDL window with a GLES 2 context at a frame size,
// one frame-sized picture made in memory, uploaded and drawn into a frame-sized texture
// ("bare: first frame drawn" once the GPU has finished it); it draws on for a set time,
// so peak memory can be set beside the game's, then reads the frame back and writes it
// as a PNG, as the desktop player writes a screenshot.
//   df_bare_window WxH OUT.png [SECONDS]
#include <SDL.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "eng/image.h"
#include "eng/render_list.h"
#include "offscreen_gl.h"

int main(int argc, char** argv) {
    int w = 0, h = 0;
    if (argc < 3 || std::sscanf(argv[1], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
        std::fprintf(stderr, "usage: df_bare_window WxH OUT.png [SECONDS]\n");
        return 2;
    }
    const double seconds = argc > 3 ? std::atof(argv[3]) : 0;
    df::sdl::GlWindow window;
    const std::unique_ptr<df::gles2::Gles2Renderer> gl = openOffscreen(window, "df_bare_window", w, h);
    if (!gl) return 1;
    df::gles2::Gles2Renderer& renderer = *gl;
    const double cpu0 = threadCpuMs();
    eng::Image picture;
    picture.width = w;
    picture.height = h;
    picture.rgba.resize(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &picture.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = uint8_t(x * 255 / w), p[1] = uint8_t(y * 255 / h), p[2] = 128, p[3] = 255;
        }
    renderer.uploadTexture(1, picture);
    const eng::Size frame{float(w), float(h)}, win{480, 480.0f * float(h) / float(w)};
    eng::RenderList list;
    eng::RenderQuad q{};
    const float x1 = win.width, y1 = win.height;
    q.v[0] = {0, 0, 0, 1, 255, 255, 255, 255};
    q.v[1] = {x1, 0, 1, 1, 255, 255, 255, 255};
    q.v[2] = {0, y1, 0, 0, 255, 255, 255, 255};
    q.v[3] = {x1, y1, 1, 0, 255, 255, 255, 255};
    q.texture = 1;
    q.clip = -1;
    q.world = eng::Rect(0, 0, x1, y1);
    list.addQuad(q);
    const int frames = seconds > 0 ? int(seconds * 60) : 1;
    for (int i = 0; i < frames; ++i) {
        renderer.drawFrame(list, win, frame);
        window.gl().Finish();
        if (i == 0) {
            std::fprintf(stderr, "bare: first frame drawn, cpu %.3f ms\n", threadCpuMs() - cpu0);
        }
    }
    eng::Image img;
    std::vector<uint8_t> png;
    if (renderer.readPixels(img)) png = eng::encodePng(img);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    out.close();
    std::fprintf(stderr, "bare: frame %dx%d written\n", w, h);
    renderer.releaseContextObjects();
    window.destroy();
    return png.empty() || !out ? 1 : 0;
}
