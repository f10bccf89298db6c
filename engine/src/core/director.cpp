/*
 * Turns elapsed time into fixed steps of interval_ seconds and draws the resulting scene. frame()
 * runs the steps that are due, and stepFrame() moves actions and scheduler on, flattens the scene
 * into renderList_ and drains the autorelease pool. finishFrame() then prepares the textures,
 * draws, and runs one piece of queued work. View pixels, with y down, and design points, with y
 * up, are converted through viewScale_.
 */
#include "eng/director.h"

#include <chrono>
#include <cmath>
#include <memory>

#include "eng/backend/renderer.h"
#include "eng/context.h"
#include "eng/layer.h"
#include "eng/ref.h"
#include "eng/texture.h"
#include "eng/touch_dispatcher.h"

namespace eng {

Director::Director()
    : touches_(std::make_unique<TouchDispatcher>()), backKeys_(std::make_unique<BackKeyDispatcher>()) {}

Director::~Director() {
    purgeScene();
    touches_->clear();
}

void Director::purgeScene() {
    if (scene_) {
        Scene* s = scene_;
        // Cleared before onExit(), so code called from there no longer finds this scene in the
        // director.
        scene_ = nullptr;
        if (s->isRunning()) s->onExit();
        s->cleanup();
        s->release();
    }
    // Drain repeatedly: releasing one object can hand others to the pool.
    for (int i = 0; i < 8 && AutoreleasePool::pending() > 0; ++i) AutoreleasePool::drain();
    actions_.clear();
    scheduler_.clear();
    ahead_.clear();
}

void Director::setFrameSize(float w, float h) {
    hasView_ = true;
    frameSize_ = {w, h};
    setDesignResolutionFixedWidth(designSize_.width, designSize_.height);
}

void Director::setDesignResolutionFixedWidth(float width, float height) {
    designSize_ = {width, height};
    if (frameSize_.width <= 0 || frameSize_.height <= 0) {
        winSize_ = designSize_;
        viewScale_ = 1;
        return;
    }
    viewScale_ = frameSize_.width / width;
    // The width is kept and the height follows the frame's shape. A 1080x1920 frame with design
    // width 540 gives viewScale_ 2 and a winSize_ of 540x960.
    winSize_ = {width, std::ceil(frameSize_.height * width / frameSize_.width)};
}

Vec2 Director::convertViewToDesign(Vec2 px) const {
    if (viewScale_ <= 0) return px;
    return {px.x / viewScale_, (frameSize_.height - px.y) / viewScale_};
}

Vec2 Director::convertDesignToView(Vec2 pt) const { return {pt.x * viewScale_, frameSize_.height - pt.y * viewScale_}; }

void Director::runWithScene(Scene* scene) {
    // Only the first scene is taken; a later call does nothing while one is set.
    if (!scene || scene_) return;
    scene->retain();
    scene_ = scene;
    scene_->onEnter();
}

void Director::pause() {
    if (paused_) return;
    paused_ = true;
    notify(DirectorEvent::Pause);
}

void Director::resume() {
    if (!paused_) return;
    paused_ = false;
    notify(DirectorEvent::Resume);
}

void Director::stopAnimation() {
    if (!animating_) return;
    animating_ = false;
    notify(DirectorEvent::StopAnimation);
}

void Director::startAnimation() {
    if (animating_) return;
    animating_ = true;
    // Time spent stopped never counts.
    restarted_ = true;
    notify(DirectorEvent::StartAnimation);
}

void Director::end() {
    if (ended_) return;
    ended_ = true;
    notify(DirectorEvent::End);
}

double Director::now() const {
    if (clock_) return clock_();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void Director::stepFrame() {
    if (!animating_ || ended_) return;
    ++frames_;
    scheduler_.beginFrame();
    actions_.beginFrame();
    // Pausing stops actions and scheduler, but the scene is still flattened below, so a paused
    // scene keeps being drawn.
    if (!paused_) {
        actions_.update(interval_);
        scheduler_.update(interval_);
    }
    flattenScene();
    AutoreleasePool::drain();
}

int Director::frame(double elapsedSeconds, FrameDraw draw) {
    if (!animating_ || ended_) {
        accumulator_ = 0;
        return 0;
    }
    if (frames_ == 0 || restarted_) {
        restarted_ = false;
        // The first frame, and the first after a restart, gets exactly one step, whatever time has
        // passed.
        accumulator_ = interval_;
    } else if (elapsedSeconds > 0) {
        accumulator_ += elapsedSeconds;
    }
    int steps = 0;
    // The small tolerance keeps rounding from delaying a step that is due. A step may stop or end
    // the director, so both flags are tested again each time round.
    while (accumulator_ + 1e-9 >= interval_ && steps < kMaxStepsPerFrame && animating_ && !ended_) {
        accumulator_ -= interval_;
        stepFrame();
        ++steps;
    }
    // A long stall is not made up later.
    if (accumulator_ > interval_) accumulator_ = 0;
    if (steps > 0) finishFrame(draw);
    return steps;
}

void Director::flattenScene() {
    renderList_.clear();
    if (scene_) {
        RenderContext ctx(renderList_);
        scene_->visit(ctx, Affine::identity(), 255);
    }
}

void Director::finishFrame(FrameDraw draw) {
    if (!renderer_) return;
    // Every texture the frame draws is on the GPU before it is drawn, now or later.
    TextureCache::get()->beforeDraw(renderList_);
    newestDrawn_ = false;
    if (draw == FrameDraw::Now) drawNewest();
    if (!ahead_.empty()) {
        // One piece of work per finished frame. It leaves the queue before it runs, so it may call
        // doAhead() itself.
        std::function<void()> work = std::move(ahead_.front());
        ahead_.pop_front();
        work();
    }
}

bool Director::drawNewest() {
    if (!renderer_) return false;
    renderer_->drawFrame(renderList_, winSize_, frameSize_);
    newestDrawn_ = true;
    return true;
}

void Director::doAhead(std::function<void()> work) {
    // Without a renderer, or with looking ahead switched off, the work is dropped and not run, so
    // it must be optional.
    if (renderer_ && lookingAhead() && work) ahead_.push_back(std::move(work));
}

}  // namespace eng
