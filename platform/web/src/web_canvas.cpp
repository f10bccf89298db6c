/*
 * Owns the WebGL context of one canvas element and maps page coordinates to its pixels. create()
 * sizes the drawing buffer, makes the context current, loads the GL functions and only then
 * listens for loss and restoration. Those two callbacks keep the lost flag up to date before they
 * call the owner's handlers.
 */
#include "df_web/web_canvas.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>

#include "df_web/web_gl.h"

namespace df::web {

namespace {

// NOLINTBEGIN: JavaScript bodies
EM_JS(void, df_web_canvas_rect, (const char* selector, double* out), {
    const el = document.querySelector(UTF8ToString(selector));
    const r = el ? el.getBoundingClientRect() : {left : 0, top : 0, width : 0, height : 0};
    HEAPF64[(out >> 3) + 0] = r.left;
    HEAPF64[(out >> 3) + 1] = r.top;
    HEAPF64[(out >> 3) + 2] = r.width;
    HEAPF64[(out >> 3) + 3] = r.height;
});
// NOLINTEND

}  // namespace

WebCanvas::~WebCanvas() {
    if (context_) emscripten_webgl_destroy_context(context_);
}

bool WebCanvas::create(int w, int h, std::string* error) {
    width_ = w;
    height_ = h;
    emscripten_set_canvas_element_size(selector_.c_str(), w, h);
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    // An opaque frame with no depth or stencil, as the phone's surface; every frame is
    // drawn whole, so the buffer need not be kept.
    a.alpha = EM_FALSE;
    a.depth = EM_FALSE;
    a.stencil = EM_FALSE;
    a.antialias = EM_FALSE;
    a.premultipliedAlpha = EM_TRUE;
    a.preserveDrawingBuffer = EM_FALSE;
    a.majorVersion = 1;
    a.minorVersion = 0;
    a.enableExtensionsByDefault = EM_FALSE;
    context_ = emscripten_webgl_create_context(selector_.c_str(), &a);
    if (context_ <= 0) {
        // A failure may come back as a negative code. Storing 0 keeps the destructor from treating
        // that code as a context to destroy.
        context_ = 0;
        if (error) *error = "this browser gives no WebGL context";
        return false;
    }
    emscripten_webgl_make_context_current(context_);
    const char* missing = nullptr;
    // After a failure here the context stays in context_ and is freed by the destructor.
    if (!gl_.load(&webGlProc, &missing)) {
        if (error) *error = std::string("WebGL lacks ") + (missing ? missing : "?");
        return false;
    }
    emscripten_set_webglcontextlost_callback(selector_.c_str(), this, EM_TRUE, &WebCanvas::lostThunk);
    emscripten_set_webglcontextrestored_callback(selector_.c_str(), this, EM_TRUE, &WebCanvas::restoredThunk);
    return true;
}

int WebCanvas::lostThunk(int, const void*, void* self) {
    auto* c = static_cast<WebCanvas*>(self);
    c->lost_ = true;
    if (c->onLost) c->onLost();
    // Declining the default is what lets the browser restore the context later.
    return EM_TRUE;
}

int WebCanvas::restoredThunk(int, const void*, void* self) {
    auto* c = static_cast<WebCanvas*>(self);
    c->lost_ = false;
    // The handle stays valid: the browser restores the same context object, empty.
    emscripten_webgl_make_context_current(c->context_);
    if (c->onRestored) c->onRestored();
    return EM_TRUE;
}

WebCanvas::Rect WebCanvas::clientRect() const {
    // Left, top, width and height in CSS pixels, all zero when the selector matches no element.
    double r[4] = {0, 0, 0, 0};
    df_web_canvas_rect(selector_.c_str(), r);
    return {r[0], r[1], r[2], r[3]};
}

// Scales from the displayed size to the buffer size: a 480 pixel wide canvas shown 240 wide at
// left 100 turns clientX 160 into 120. An element with no size uses a scale of 1 instead of
// dividing by zero. Results are not clamped, so a drag outside the canvas gives negative or
// oversized values.
void WebCanvas::clientToPixels(double clientX, double clientY, float& x, float& y) const {
    const Rect r = clientRect();
    const double sx = r.width > 0 ? double(width_) / r.width : 1.0;
    const double sy = r.height > 0 ? double(height_) / r.height : 1.0;
    x = float((clientX - r.left) * sx);
    y = float((clientY - r.top) * sy);
}

std::string WebCanvas::describe() const {
    std::string s = "WebGL";
    if (gl_.GetString && !lost_) {
        // GetString can return null, so each string is tested before use.
        const auto* v = reinterpret_cast<const char*>(gl_.GetString(GL_VERSION));
        const auto* r = reinterpret_cast<const char*>(gl_.GetString(GL_RENDERER));
        s = std::string(v ? v : "?") + ", " + (r ? r : "?");
    }
    return s;
}

}  // namespace df::web
