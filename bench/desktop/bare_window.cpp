// The floor for a whole process: an SDL window with a GLES 2 context at a frame size,
// one empty frame drawn into a frame-sized texture, read back and written as a PNG, as
// the desktop player writes a screenshot; then it stays up for a set time, so peak
// memory can be set beside the game's.
//   df_bare_window WxH OUT.png [SECONDS]
#include <SDL.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "df_gles2/gles2_renderer.h"
#include "df_sdl/gl_window.h"
#include "eng/image.h"
#include "eng/render_list.h"

int main(int argc, char** argv) {
    int w = 0, h = 0;
    if (argc < 3 || std::sscanf(argv[1], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
        std::fprintf(stderr, "usage: df_bare_window WxH OUT.png [SECONDS]\n");
        return 2;
    }
    const double seconds = argc > 3 ? std::atof(argv[3]) : 0;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    df::sdl::GlWindow window;
    std::string err;
    if (!window.create("bare", w, h, true, &err)) {
        std::fprintf(stderr, "df_bare_window: %s\n", err.c_str());
        return 1;
    }
    df::gles2::Gles2Renderer renderer(window.gl());
    if (!renderer.contextCreated(&err)) {
        std::fprintf(stderr, "df_bare_window: %s\n", err.c_str());
        return 1;
    }
    renderer.setOffscreen(true);
    const eng::RenderList empty;
    const eng::Size frame{float(w), float(h)}, win{480, 480.0f * float(h) / float(w)};
    const int frames = seconds > 0 ? int(seconds * 60) : 1;
    for (int i = 0; i < frames; ++i) {
        renderer.render(empty, win, frame);
        window.gl().Finish();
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
