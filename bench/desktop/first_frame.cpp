// The game's start as the desktop player makes it, to its first frame: an SDL window with
// a GLES 2 context at a frame size, the engine context, the first surface, and frames
// until one is drawn and finished on the GPU ("game: first frame drawn"), set beside
// df_bare_window's first frame. No screenshot is encoded: how long a PNG takes depends on
// what the frame shows.
//   df_first_frame WxH ASSETS DATA_DIR
#include <SDL.h>
#include <time.h>

#include <cstdio>
#include <string>

#include "df_gles2/gles2_renderer.h"
#include "df_sdl/desktop_host.h"
#include "df_sdl/gl_window.h"
#include "eng/context.h"
#include "eng/director.h"
#include "shell/entry.h"

int main(int argc, char** argv) {
    int w = 0, h = 0;
    if (argc < 4 || std::sscanf(argv[1], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
        std::fprintf(stderr, "usage: df_first_frame WxH ASSETS DATA_DIR\n");
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    df::sdl::GlWindow window;
    std::string err;
    if (!window.create("first frame", w, h, true, &err)) {
        std::fprintf(stderr, "df_first_frame: %s\n", err.c_str());
        return 1;
    }
    df::gles2::Gles2Renderer renderer(window.gl());
    if (!renderer.contextCreated(&err)) {
        std::fprintf(stderr, "df_first_frame: %s\n", err.c_str());
        return 1;
    }
    renderer.setOffscreen(true);
    df::sdl::DesktopHost host;
    eng::ContextDesc desc;
    desc.clock = [] { return 1700000000.0 + eng::Director::get()->gameTime(); };
    desc.renderer = &renderer;
    desc.host = &host;
    desc.resourceRoot = argv[2];
    desc.dataDirectory = argv[3];
    desc.log = [](const std::string&) {};
    timespec c0{}, c1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
    eng::Context* context = eng::createContext(desc);
    shellSurfaceCreated(w, h);
    while (eng::frame(eng::Director::get()->getAnimationInterval()) == 0) {}
    window.gl().Finish();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
    // The main thread's CPU from the engine context to the frame: the game's own part.
    const double cpuMs = double(c1.tv_sec - c0.tv_sec) * 1e3 + double(c1.tv_nsec - c0.tv_nsec) / 1e6;
    std::fprintf(stderr, "game: first frame drawn, cpu %.3f ms\n", cpuMs);
    shellShutdown();
    eng::destroyContext(context);
    renderer.releaseContextObjects();
    window.destroy();
    return 0;
}
