/*
 * Runs the game in a browser page: it ties canvas, renderer, audio, host and files into one engine
 * context, turns browser events into touches and back presses, and steps the engine from the
 * browser's animation frames. open() comes first, as it makes the GL context and the engine
 * context that surfaceCreated() and run() build on. Input is dropped until surfaceCreated() has
 * launched the game and while it is in the background. The bits in away_ hold the reasons for
 * being away, and the game returns to the foreground when the last one clears.
 */
#include "df_web/web_backend.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "eng/context.h"
#include "eng/director.h"
#include "eng/image.h"
#include "eng/layer.h"
#include "eng/log.h"
#include "eng/touch_dispatcher.h"

extern "C" {
// In js/library_df_web.js.
void df_web_listen_page();
void df_web_log(const char* line);
}

namespace df::web {

namespace {

// The page hooks at the end are plain C functions with no user pointer, so they reach the backend
// through this. It is null before construction and after destruction, and the hooks then do
// nothing.
WebBackend* g_backend = nullptr;

// The mouse is finger 0, as on the desktop; a touch screen's own touches suppress the
// mouse events a browser would make up from them.
constexpr int kMouseFinger = 0;

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* self) {
    int phase = kTouchMoved;
    switch (type) {
        case EMSCRIPTEN_EVENT_TOUCHSTART: phase = kTouchBegan; break;
        case EMSCRIPTEN_EVENT_TOUCHEND: phase = kTouchEnded; break;
        case EMSCRIPTEN_EVENT_TOUCHCANCEL: phase = kTouchCancelled; break;
        default: break;
    }
    std::vector<int> ids;
    std::vector<eng::Vec2> client;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        // The event also lists fingers that stayed still. With two fingers down and one moving,
        // only the moving one is passed on.
        if (!t.isChanged) continue;
        ids.push_back(int(t.identifier));
        client.push_back({float(t.clientX), float(t.clientY)});
    }
    if (!ids.empty()) static_cast<WebBackend*>(self)->touches(phase, ids, client);
    // Handled: no scrolling, zooming or mouse events made up from the touch.
    return EM_TRUE;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    // Browsers report button 0 on plain moves too, so those pass this test with no button held;
    // WebBackend::mouse() drops them unless a press came first.
    if (e->button != 0) return EM_FALSE;
    int phase = kTouchMoved;
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) phase = kTouchBegan;
    if (type == EMSCRIPTEN_EVENT_MOUSEUP) phase = kTouchEnded;
    static_cast<WebBackend*>(self)->mouse(phase, double(e->clientX), double(e->clientY));
    return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
}

EM_BOOL onKey(int, const EmscriptenKeyboardEvent* e, void* self) {
    if (std::strcmp(e->key, "Escape") != 0 && std::strcmp(e->key, "Backspace") != 0) return EM_FALSE;
    // A held key is consumed on each repeat but counts as one back press.
    if (!e->repeat) static_cast<WebBackend*>(self)->backKey();
    return EM_TRUE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
    auto* b = static_cast<WebBackend*>(self);
    // Showing the page clears just its own reason, so a game that is also turned sideways stays in
    // the background.
    if (e->hidden)
        b->pageHidden();
    else
        b->setAway(WebBackend::kPageHidden, false);
    return EM_FALSE;
}

}  // namespace

// Members initialise in declaration order, so options_ must be declared before canvas_, and
// canvas_ before renderer_.
WebBackend::WebBackend(WebOptions options, eng::Application& app)
    : options_(std::move(options)), app_(app), canvas_(options_.canvas), renderer_(canvas_.gl()) {
    g_backend = this;
}

WebBackend::~WebBackend() {
    // The loop stops before the context goes, so no frame runs on a destroyed engine. The context
    // is destroyed here, while the renderer, audio, host and files it was given still exist.
    emscripten_cancel_main_loop();
    if (context_) eng::destroyContext(context_);
    if (g_backend == this) g_backend = nullptr;
}

// Seconds: a clockStart of 1000 after 12.5 seconds of game time gives 1012.5.
double WebBackend::wallClock() const { return options_.clockStart + eng::Director::get()->gameTime(); }

bool WebBackend::open(std::string* error) {
    if (!canvas_.create(options_.frameWidth, options_.frameHeight, error)) return false;
    // The renderer needs the GL context that create() has just made, so this order is fixed.
    if (!renderer_.contextCreated(error)) return false;
    canvas_.onLost = [this] { contextLost(); };
    canvas_.onRestored = [this] { contextRestored(); };
    if (!audio_.open()) eng::log("web: no Web Audio; the game plays silently");
    // The host's time then follows game time in whole seconds: 1012.5 is answered as 1012.
    if (options_.fixedClock) host_.clock = [this] { return static_cast<long long>(std::floor(wallClock())); };

    eng::ContextDesc desc;
    // The game's clock moves with game time, so a fixed start replays the same rounds.
    desc.clock = [this] { return wallClock(); };
    desc.renderer = &renderer_;
    desc.audio = &audio_;
    desc.host = &host_;
    desc.files = &files_;
    desc.resourceRoot = options_.resourceRoot;
    desc.dataDirectory = options_.dataDir;
    context_ = eng::createContext(desc);
    eng::log("web: %s, frame %dx%d", canvas_.describe().c_str(), options_.frameWidth, options_.frameHeight);
    // Last, so that no event arrives before the engine context exists.
    installCallbacks();
    return true;
}

void WebBackend::installCallbacks() {
    const char* c = options_.canvas.c_str();
    emscripten_set_touchstart_callback(c, this, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(c, this, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(c, this, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(c, this, EM_TRUE, onTouch);
    emscripten_set_mousedown_callback(c, this, EM_TRUE, onMouse);
    // A drag that leaves the canvas still ends where the button comes up.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onKey);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, onVisibility);
    df_web_listen_page();
}

// Runs at launch and again after each restored context once launched; only the first run looks at
// the page's visibility.
void WebBackend::surfaceCreated() {
    const bool first = !launched_;
    launched_ = true;
    app_.surfaceCreated(options_.frameWidth, options_.frameHeight);
    // A page that opens hidden (a background tab) starts in the background, as does one the
    // player turned sideways while it was starting.
    EmscriptenVisibilityChangeEvent v;
    if (first && emscripten_get_visibility_status(&v) == EMSCRIPTEN_RESULT_SUCCESS && v.hidden) away_ |= kPageHidden;
    // A reason that came before launch was only recorded in away_, because toBackground() does
    // nothing until launched_ is set. It takes effect here, after the application has its surface.
    if (first && away_) toBackground();
}

// A rate of 0 means the browser's requestAnimationFrame paces the loop, and EM_FALSE lets this
// call return to its caller.
void WebBackend::run() { emscripten_set_main_loop_arg(&WebBackend::loopThunk, this, 0, EM_FALSE); }

void WebBackend::loopThunk(void* self) { static_cast<WebBackend*>(self)->animationFrame(); }

void WebBackend::animationFrame() {
    const double now = emscripten_get_now();
    // The first frame, and the first after a return to the foreground, count as 0 seconds;
    // otherwise 1000 ms to 1016 ms gives 0.016.
    const double elapsed = lastFrameMs_ < 0 ? 0.0 : (now - lastFrameMs_) / 1000.0;
    lastFrameMs_ = now;
    eng::Director* d = eng::Director::get();
    if (ended_) return;
    const unsigned long long stepped = d->frameCount();
    // A frame handler runs even when the director is not animating; without one, the engine steps
    // only while it is.
    if (d->isAnimating() || frameHandler_) {
        if (frameHandler_)
            frameHandler_(elapsed);
        else
            eng::frame(elapsed);
    }
    // Steps the handler ran without drawing show their newest frame once.
    if (!d->newestDrawn()) d->drawNewest();
    if (d->frameCount() != stepped && !canvas_.lost() && drawnHandler_) drawnHandler_();
    if (d->hasEnded() && !ended_) {
        ended_ = true;
        emscripten_cancel_main_loop();
        // As the app's process would end on a phone: the application goes, and with it every
        // sound and the audio context, which a page left open would otherwise keep playing.
        app_.shutdown();
        audio_.end();
        if (endedHandler_) endedHandler_();
    }
}

// ids and client are parallel lists. Besides dispatching, this records which fingers are down and
// where, so that endActiveTouches() can lift them later.
void WebBackend::touches(int phase, const std::vector<int>& ids, const std::vector<eng::Vec2>& client) {
    if (!launched_ || background_) return;
    std::vector<eng::Vec2> px(client.size());
    for (size_t i = 0; i < client.size(); ++i) canvas_.clientToPixels(client[i].x, client[i].y, px[i].x, px[i].y);
    for (size_t i = 0; i < ids.size(); ++i) {
        const auto it = std::find(activeIds_.begin(), activeIds_.end(), ids[i]);
        // A second start for a known finger falls through and just updates its position, so an id
        // is listed once.
        if (phase == kTouchBegan && it == activeIds_.end()) {
            activeIds_.push_back(ids[i]);
            activePixels_.push_back(px[i]);
        } else if (it != activeIds_.end()) {
            // The index is taken before erase() invalidates the iterator, and the same index keeps
            // activePixels_ in step with activeIds_.
            const size_t k = size_t(it - activeIds_.begin());
            if (phase == kTouchEnded || phase == kTouchCancelled) {
                activeIds_.erase(it);
                activePixels_.erase(activePixels_.begin() + long(k));
            } else {
                activePixels_[k] = px[i];
            }
        }
    }
    eng::TouchDispatcher& t = eng::Director::get()->touchDispatcher();
    switch (phase) {
        case kTouchBegan: t.touchesBegan(ids, px); break;
        case kTouchMoved: t.touchesMoved(ids, px); break;
        case kTouchEnded: t.touchesEnded(ids, px); break;
        default: t.touchesCancelled(ids, px); break;
    }
}

// A drag is one press, its moves and one release. A second press while down is ignored, as are
// moves and releases without a press.
void WebBackend::mouse(int phase, double clientX, double clientY) {
    if (phase == kTouchBegan) {
        if (mouseDown_) return;
        mouseDown_ = true;
    } else if (!mouseDown_) {
        return;
    } else if (phase == kTouchEnded) {
        mouseDown_ = false;
    }
    touches(phase, {kMouseFinger}, {{float(clientX), float(clientY)}});
}

void WebBackend::backKey() {
    if (!launched_ || background_) return;
    eng::Director::get()->backKeyDispatcher().dispatchBack();
}

void WebBackend::endActiveTouches() {
    // A finger cannot stay down while the page is away.
    if (activeIds_.empty()) return;
    // Copied and cleared before dispatching, so a touch handler that leads back here finds nothing
    // left to end. With mouseDown_ cleared, the real button release is ignored later.
    const std::vector<int> ids = activeIds_;
    const std::vector<eng::Vec2> px = activePixels_;
    activeIds_.clear();
    activePixels_.clear();
    mouseDown_ = false;
    eng::Director::get()->touchDispatcher().touchesEnded(ids, px);
}

void WebBackend::toBackground() {
    if (background_ || !launched_) return;
    // The game sees its touches end before it is told to enter the background.
    endActiveTouches();
    background_ = true;
    app_.enterBackground();
}

void WebBackend::toForeground() {
    if (!background_) return;
    background_ = false;
    // No time passed for the game while it was away.
    lastFrameMs_ = -1;
    app_.enterForeground();
}

void WebBackend::setAway(Away why, bool away) {
    // With both reasons set, clearing kTurned leaves kPageHidden, so the game stays away. Setting
    // a reason twice is harmless.
    away_ = away ? (away_ | why) : (away_ & ~unsigned(why));
    if (away_)
        toBackground();
    else
        toForeground();
}

void WebBackend::pageHidden() {
    setAway(kPageHidden, true);
    // Asked for after the game has entered the background, so files it writes on the way are there
    // to be synced.
    files_.syncNow();
}

void WebBackend::contextLost() {
    renderer_.contextLost();
    eng::log("web: the WebGL context was lost");
}

void WebBackend::contextRestored() {
    std::string err;
    if (!renderer_.contextCreated(&err)) {
        eng::log("web: cannot use the restored WebGL context: %s", err.c_str());
        return;
    }
    // Before launch the application has no surface to rebuild, so only the renderer is set up
    // again.
    if (launched_) {
        surfaceCreated();
        // What was drawn while the context was gone never showed.
        eng::Director::get()->drawNewest();
    }
    eng::log("web: WebGL context restored, %zu textures uploaded again", renderer_.textureCount());
}

bool WebBackend::capture(eng::Image& out) {
    if (canvas_.lost()) return false;
    // Draws again just before reading, since a browser may clear the drawing buffer once it has
    // shown a frame.
    eng::Director::get()->drawNewest();
    return renderer_.readPixels(out);
}

}  // namespace df::web

// The page's own events that html5.h has no callback for.
extern "C" EMSCRIPTEN_KEEPALIVE void df_web_page_event(int shown) {
    using df::web::g_backend;
    if (!g_backend) return;
    if (shown)
        g_backend->setAway(df::web::WebBackend::kPageHidden, false);
    else
        g_backend->pageHidden();
}

// The page's hint that the touch screen is held sideways is up (1) or gone (0).
extern "C" EMSCRIPTEN_KEEPALIVE void df_web_turned(int turned) {
    if (df::web::g_backend) df::web::g_backend->setAway(df::web::WebBackend::kTurned, turned != 0);
}
