#pragma once
// An SDL2 window with a GLES 2.0 context. Works with a window system (X11, Wayland) and
// with SDL's offscreen driver through EGL when there is none.
#include <memory>
#include <string>

#include "df_gles2/gl.h"
#include "df_gles2/storage_worker.h"

struct SDL_Window;

namespace df::sdl {

class GlWindow {
public:
    GlWindow();
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    // Starts SDL's video, makes the window and its context. False with `error` set when
    // no display or no GLES 2 context can be had.
    bool create(const char* title, int width, int height, bool hidden, std::string* error);
    // Destroys the context and makes a new one, as a phone does after a lost surface. The
    // shared context goes with it: its user lets go of it first.
    bool recreateContext(std::string* error);
    void destroy();

    SDL_Window* window() const { return window_; }
    const gles2::Gl& gl() const { return gl_; }
    void drawableSize(int& w, int& h) const;
    void windowSize(int& w, int& h) const;
    void swap();
    void setVsync(bool on);
    // The video driver and GL renderer, for the log.
    std::string describe() const;
    // Makes a second context sharing the window's objects, for another thread, on a hidden
    // 1x1 window of its own, and makes it again with every new context; false with `error`
    // set where none can be had.
    bool makeSharedContext(std::string* error);
    gles2::SharedContext* sharedContext() const { return shared_.get(); }

private:
    bool makeContext(std::string* error);
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::unique_ptr<gles2::SharedContext> shared_;
    bool wantsShared_ = false;
    bool sdlVideo_ = false;
    bool pbuffer_ = false;  // SDL's offscreen driver: a window nothing shows
    gles2::Gl gl_;
};

}  // namespace df::sdl
