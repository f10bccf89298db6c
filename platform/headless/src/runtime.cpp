/*
 * Steps the engine frame by frame and feeds it touches and back keys directly. The engine's clock
 * and the scripted host's both derive from game time through wallClock(), so they move with the
 * frames and not with real time. Touches are converted to view pixels and reach the dispatcher at
 * once, without waiting for a frame.
 */
#include "df_headless/runtime.h"

#include <cmath>

#include "eng/context.h"
#include "eng/director.h"
#include "eng/layer.h"
#include "eng/touch_dispatcher.h"

namespace df::headless {

Runtime::Runtime(const RuntimeOptions& options) : options_(options) {
    // Whole seconds, rounded down: 1.5 s into the game this gives clockStart + 1.
    host_.clock = [this] { return static_cast<long long>(std::floor(wallClock())); };
    eng::ContextDesc desc;
    desc.clock = [this] { return wallClock(); };
    desc.audio = &audio_;
    desc.host = &host_;
    desc.resourceRoot = options_.assetsRoot;
    desc.dataDirectory = options_.dataDir;
    context_ = eng::createContext(desc);
}

// The context was given pointers to audio_ and host_, so it must go before the members do.
Runtime::~Runtime() { eng::destroyContext(context_); }

double Runtime::gameTime() const { return eng::Director::get()->gameTime(); }

double Runtime::wallClock() const { return double(options_.clockStart) + gameTime(); }

void Runtime::frames(int n) {
    eng::Director* d = eng::Director::get();
    const double interval = d->getAnimationInterval();
    for (int i = 0; i < n && !d->hasEnded(); ++i) eng::frame(interval);
}

// At 1/60 s a frame, 0.1 s gives 6 frames; less than half a frame gives none.
void Runtime::advance(double seconds) {
    const double interval = eng::Director::get()->getAnimationInterval();
    frames(static_cast<int>(std::lround(seconds / interval)));
}

eng::Vec2 Runtime::toPixels(eng::Vec2 design) const { return eng::Director::get()->convertDesignToView(design); }

// Overwrites the single entry, so several fingers need separate calls with different ids.
void Runtime::setTouch(int id, eng::Vec2 design) {
    touchIds_[0] = id;
    touchPixels_[0] = toPixels(design);
}

void Runtime::touchDown(int id, eng::Vec2 p) {
    setTouch(id, p);
    eng::Director::get()->touchDispatcher().touchesBegan(touchIds_, touchPixels_);
}

void Runtime::touchMove(int id, eng::Vec2 p) {
    setTouch(id, p);
    eng::Director::get()->touchDispatcher().touchesMoved(touchIds_, touchPixels_);
}

void Runtime::touchUp(int id, eng::Vec2 p) {
    setTouch(id, p);
    eng::Director::get()->touchDispatcher().touchesEnded(touchIds_, touchPixels_);
}

void Runtime::touchCancel(int id, eng::Vec2 p) {
    setTouch(id, p);
    eng::Director::get()->touchDispatcher().touchesCancelled(touchIds_, touchPixels_);
}

// Uses id 0, so that finger must not already be down.
void Runtime::tap(eng::Vec2 p) {
    touchDown(0, p);
    frames(1);
    touchUp(0, p);
}

bool Runtime::backKey() { return eng::Director::get()->backKeyDispatcher().dispatchBack(); }

}  // namespace df::headless
