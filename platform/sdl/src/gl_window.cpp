#include "df_sdl/gl_window.h"

#include <SDL.h>

namespace df::sdl {

namespace {

// SDL's offscreen driver takes a context made current without a window as no context at
// all, so the second context has a hidden window of its own to be current on.
class Shared : public gles2::SharedContext {
public:
    // Takes over the window and the context; the destructor frees both, the context first.
    Shared(SDL_Window* window, SDL_GLContext context, const gles2::Gl& gl)
        : window_(window), context_(context), gl_(gl) {}
    ~Shared() override {
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
    }
    bool makeCurrent() override {
        // Asking for the version proves that the context really answers, so a bind that SDL
        // reports as good can still count as failed.
        return SDL_GL_MakeCurrent(window_, context_) == 0 && gl_.GetString(GL_VERSION) != nullptr;
    }
    // A current context belongs to a thread, so this must run on the thread that called
    // makeCurrent.
    void release() override { SDL_GL_MakeCurrent(nullptr, nullptr); }
    const gles2::Gl& gl() const override { return gl_; }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
    gles2::Gl gl_;
};

}  // namespace

GlWindow::GlWindow() = default;

GlWindow::~GlWindow() { destroy(); }

bool GlWindow::create(const char* title, int width, int height, bool hidden, std::string* error) {
    destroy();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("no display: ") + SDL_GetError();
        return false;
    }
    sdlVideo_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    pbuffer_ = driver && std::string(driver) == "offscreen";
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    const Uint32 flags = SDL_WINDOW_OPENGL | (hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window_) {
        if (error) *error = std::string("no window: ") + SDL_GetError();
        destroy();
        return false;
    }
    if (!makeContext(error)) {
        destroy();
        return false;
    }
    return true;
}

bool GlWindow::makeContext(std::string* error) {
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        if (error) *error = std::string("no GLES 2 context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    const char* missing = nullptr;
    if (!gl_.load(&SDL_GL_GetProcAddress, &missing)) {
        if (error) *error = std::string("the GL driver lacks ") + (missing ? missing : "?");
        return false;
    }
    // A failure here is let pass: the window works without the shared context, and sharedContext()
    // then returns null.
    if (wantsShared_) makeSharedContext(nullptr);
    return true;
}

bool GlWindow::makeSharedContext(std::string* error) {
    // Set before anything can fail, so even after a failed attempt each new context tries again,
    // until destroy clears it.
    wantsShared_ = true;
    shared_.reset();
    if (!context_) return false;
    std::string why;
    SDL_Window* helper = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!helper) {
        if (error) *error = std::string("no window for it: ") + SDL_GetError();
        return false;
    }
    // Sharing is with the context current on this thread, so the window's own must be current when
    // this is called. The attribute is turned off again so that later contexts do not inherit it.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext shared = SDL_GL_CreateContext(helper);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    gles2::Gl gl;
    const char* missing = nullptr;
    if (!shared) {
        why = SDL_GetError();
    } else if (!gl.load(&SDL_GL_GetProcAddress, &missing) || !gl.GetString(GL_VERSION)) {
        why = std::string("the shared context lacks ") + (missing ? missing : "a version");
    }
    // Creating it made it current here; the window's context is this thread's again.
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    // By now the window's context is current again, so a failed second context is not in use here
    // when it is deleted.
    if (!why.empty()) {
        if (shared) SDL_GL_DeleteContext(shared);
        SDL_DestroyWindow(helper);
        if (error) *error = why;
        return false;
    }
    shared_ = std::make_unique<Shared>(helper, shared, gl);
    return true;
}

bool GlWindow::recreateContext(std::string* error) {
    if (!window_) return false;
    shared_.reset();
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
    // The old functions go with the old context. If making the new one fails, the window remains
    // and this can be called again.
    gl_ = gles2::Gl{};
    return makeContext(error);
}

// Each handle is cleared once freed, so calling this twice, or after a create that stopped
// halfway, does no harm.
void GlWindow::destroy() {
    shared_.reset();
    wantsShared_ = false;
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    gl_ = gles2::Gl{};
    if (sdlVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    sdlVideo_ = false;
}

// Size in pixels, which can exceed windowSize on a high-density display; 0 by 0 without a window.
void GlWindow::drawableSize(int& w, int& h) const {
    w = h = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
}

void GlWindow::windowSize(int& w, int& h) const {
    w = h = 0;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
}

void GlWindow::swap() {
    if (!window_) return;
    // The swap of SDL's offscreen window (a pbuffer) does nothing, not even flush: the
    // frames' commands would pile up in the driver, tens of MiB of them, until it chose to
    // draw them; flushed, they would still queue up frames ahead of the drawing. Finished,
    // each frame is drawn before the next is made, as a software driver's swap does on a
    // window that shows.
    if (pbuffer_ && gl_.Finish) gl_.Finish();
    SDL_GL_SwapWindow(window_);
}

void GlWindow::setVsync(bool on) {
    // Adaptive first, then plain vsync; the loop paces itself either way.
    if (on && SDL_GL_SetSwapInterval(-1) == 0) return;
    SDL_GL_SetSwapInterval(on ? 1 : 0);
}

std::string GlWindow::describe() const {
    std::string s = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?";
    // The function table is empty until a context has loaded it, and then only the driver name is
    // given.
    if (gl_.GetString) {
        const auto* v = reinterpret_cast<const char*>(gl_.GetString(GL_VERSION));
        const auto* r = reinterpret_cast<const char*>(gl_.GetString(GL_RENDERER));
        s += std::string(", ") + (v ? v : "?") + ", " + (r ? r : "?");
    }
    return s;
}

}  // namespace df::sdl
