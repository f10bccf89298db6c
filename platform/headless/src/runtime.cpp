#include "df_headless/runtime.h"

#include <cmath>

#include "eng/audio.h"
#include "eng/director.h"
#include "eng/engine.h"
#include "eng/file_utils.h"
#include "eng/host.h"
#include "eng/layer.h"
#include "eng/touch_dispatcher.h"

namespace df::headless {

Runtime::Runtime(const RuntimeOptions& options) : options_(options) {
    eng::resetEngine();
    eng::Director* d = eng::Director::get();
    d->setClock([this] { return wallClock(); });
    eng::Audio::get()->setBackend(&audio_);
    eng::FileUtils::get()->setResourceRoot(options_.assetsRoot);
    host_.clock = [this] { return static_cast<long long>(std::floor(wallClock())); };
    eng::setHost(&host_);
}

Runtime::~Runtime() {
    eng::resetEngine();
    eng::setHost(nullptr);
}

double Runtime::gameTime() const { return eng::Director::get()->gameTime(); }

double Runtime::wallClock() const { return double(options_.clockStart) + gameTime(); }

void Runtime::frames(int n) {
    eng::Director* d = eng::Director::get();
    for (int i = 0; i < n && !d->hasEnded(); ++i) d->stepFrame();
}

void Runtime::advance(double seconds) {
    const double interval = eng::Director::get()->getAnimationInterval();
    frames(static_cast<int>(std::lround(seconds / interval)));
}

eng::Vec2 Runtime::toPixels(eng::Vec2 design) const { return eng::Director::get()->convertDesignToView(design); }

void Runtime::touchDown(int id, eng::Vec2 p) {
    eng::Director::get()->touchDispatcher().touchesBegan({id}, {toPixels(p)});
}

void Runtime::touchMove(int id, eng::Vec2 p) {
    eng::Director::get()->touchDispatcher().touchesMoved({id}, {toPixels(p)});
}

void Runtime::touchUp(int id, eng::Vec2 p) {
    eng::Director::get()->touchDispatcher().touchesEnded({id}, {toPixels(p)});
}

void Runtime::touchCancel(int id, eng::Vec2 p) {
    eng::Director::get()->touchDispatcher().touchesCancelled({id}, {toPixels(p)});
}

void Runtime::tap(eng::Vec2 p) {
    touchDown(0, p);
    frames(1);
    touchUp(0, p);
}

bool Runtime::backKey() { return eng::Director::get()->backKeyDispatcher().dispatchBack(); }

}  // namespace df::headless
