#pragma once
// What both sides of a start-up comparison do the same way: a hidden SDL window with a
// GLES 2 context at a frame size and the renderer drawing into a frame-sized target, as
// the desktop player opens them, and the main thread's CPU time.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "df_gles2/gles2_renderer.h"
#include "df_sdl/gl_window.h"

// False, with the reason on standard error under `program`'s name, when either cannot be
// made. The renderer may be made before the window: it touches GL only here.
inline bool openOffscreen(df::sdl::GlWindow& window, df::gles2::Gles2Renderer& renderer, const char* program, int w,
                          int h) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string err;
    if (!window.create(program, w, h, true, &err)) {
        std::fprintf(stderr, "%s: %s\n", program, err.c_str());
        return false;
    }
    if (!renderer.contextCreated(&err)) {
        std::fprintf(stderr, "%s: %s\n", program, err.c_str());
        return false;
    }
    renderer.setOffscreen(true);
    return true;
}

// The same with a renderer of its own; null when either cannot be made.
inline std::unique_ptr<df::gles2::Gles2Renderer> openOffscreen(df::sdl::GlWindow& window, const char* program, int w,
                                                               int h) {
    auto renderer = std::make_unique<df::gles2::Gles2Renderer>(window.gl());
    if (!openOffscreen(window, *renderer, program, w, h)) return nullptr;
    return renderer;
}

inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
