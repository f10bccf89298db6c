// The game's start as the desktop player makes it, to its first frame: the engine context
// and the game's look ahead, an SDL window with a GLES 2 context at a frame size, the
// first surface, and frames until one is drawn and finished on the GPU ("game: first
// frame drawn"), set beside df_bare_window's first frame. No screenshot is encoded: how
// long a PNG takes depends on what the frame shows.
//   df_first_frame WxH ASSETS DATA_DIR
#include <SDL.h>

#include <cstdio>
#include <memory>
#include <string>

#include "df_sdl/desktop_host.h"
#include "df_sdl/process_memory.h"
#include "eng/context.h"
#include "eng/director.h"
#include "offscreen_gl.h"
#include "shell/entry.h"

int main(int argc, char** argv) {
    int w = 0, h = 0;
    if (argc < 4 || std::sscanf(argv[1], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
        std::fprintf(stderr, "usage: df_first_frame WxH ASSETS DATA_DIR\n");
        return 2;
    }
    df::sdl::giveBigBlocksBack();
    df::sdl::GlWindow window;
    df::gles2::Gles2Renderer renderer(window.gl());
    df::sdl::DesktopHost host;
    eng::ContextDesc desc;
    desc.clock = [] { return 1700000000.0 + eng::Director::get()->gameTime(); };
    desc.renderer = &renderer;
    desc.host = &host;
    desc.resourceRoot = argv[2];
    desc.dataDirectory = argv[3];
    desc.log = [](const std::string&) {};
    // As the desktop player starts: the engine context and the look ahead, then the window.
    const double cpu0 = threadCpuMs();
    eng::Context* context = eng::createContext(desc);
    shellLookAhead(w, h);
    const double aheadCpu = threadCpuMs() - cpu0;
    if (!openOffscreen(window, renderer, "df_first_frame", w, h)) {
        eng::destroyContext(context);
        return 1;
    }
    const double cpu1 = threadCpuMs();
    shellSurfaceCreated(w, h);
    while (eng::frame(eng::Director::get()->getAnimationInterval()) == 0) {}
    window.gl().Finish();
    // The main thread's CPU without the window's opening: the game's own part.
    std::fprintf(stderr, "game: first frame drawn, cpu %.3f ms\n", aheadCpu + threadCpuMs() - cpu1);
    shellShutdown();
    eng::destroyContext(context);
    renderer.releaseContextObjects();
    window.destroy();
    return 0;
}
