#pragma once
// The page's canvas with a WebGL 1 context. Its drawing buffer is the frame in device
// pixels and keeps that size for the whole launch; the page only changes how large it is
// shown. The browser may take the context away at any moment (a GPU reset, too many
// contexts) and give it back later; both are reported so the renderer can let go of its
// objects and make them again.
#include <functional>
#include <string>

#include "df_gles2/gl.h"

namespace df::web {

class WebCanvas {
public:
    // `selector` is the canvas element's CSS selector, e.g. "#canvas".
    explicit WebCanvas(std::string selector) : selector_(std::move(selector)) {}
    ~WebCanvas();
    WebCanvas(const WebCanvas&) = delete;
    WebCanvas& operator=(const WebCanvas&) = delete;

    // Sizes the drawing buffer and makes the context current. False with `error` set when
    // the browser has no WebGL.
    bool create(int widthPixels, int heightPixels, std::string* error);
    const gles2::Gl& gl() const { return gl_; }
    bool lost() const { return lost_; }
    int widthPixels() const { return width_; }
    int heightPixels() const { return height_; }

    // Where the canvas is shown, in CSS pixels of the viewport.
    struct Rect {
        double left = 0, top = 0, width = 0, height = 0;
    };
    Rect clientRect() const;
    // A point in CSS pixels of the viewport, in pixels of the drawing buffer (top-left origin).
    void clientToPixels(double clientX, double clientY, float& x, float& y) const;

    std::function<void()> onLost;
    std::function<void()> onRestored;

    // The GL version and renderer, for the log.
    std::string describe() const;
    const std::string& selector() const { return selector_; }

private:
    static int lostThunk(int eventType, const void* reserved, void* self);
    static int restoredThunk(int eventType, const void* reserved, void* self);

    std::string selector_;
    int context_ = 0;
    int width_ = 0, height_ = 0;
    bool lost_ = false;
    gles2::Gl gl_;
};

}  // namespace df::web
