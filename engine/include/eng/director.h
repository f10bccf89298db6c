#pragma once
// The director: window and resolution, the running scene, the frame step,
// pause and resume, and the engine's shared services.
//
// Game time advances only in fixed steps of the frame interval. Within a step,
// actions run first, then scheduled calls in the order they were scheduled,
// then the visible tree is flattened into the render list, then the deferred
// release pool is drained.
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "eng/action_manager.h"
#include "eng/context.h"
#include "eng/geometry.h"
#include "eng/render_list.h"
#include "eng/scheduler.h"

namespace eng {

class Scene;
class TouchDispatcher;
class BackKeyDispatcher;
class Renderer;

enum class DirectorEvent { Pause, Resume, End, StopAnimation, StartAnimation };

class Director {
public:
    // The current context's director.
    static Director* get();
    // Removes the running scene with clean-up and drains the release pool.
    void purge() { purgeScene(); }

    // --- the drawing view ------------------------------------------------------
    bool hasView() const { return hasView_; }
    void setFrameSize(float widthPx, float heightPx);
    Size getFrameSize() const { return frameSize_; }
    // Fixed width: scale = frame width / design width; the visible height in points is
    // ceil(frame height × design width / frame width).
    void setDesignResolutionFixedWidth(float width, float height);
    Size getDesignResolution() const { return designSize_; }
    Size getWinSize() const { return winSize_; }
    Size getVisibleSize() const { return winSize_; }
    float getViewScale() const { return viewScale_; }
    void setContentScaleFactor(float scale) { contentScale_ = scale; }
    float getContentScaleFactor() const { return contentScale_; }
    // A point on the view in pixels, top-left origin, as hosts send touches; to design points.
    Vec2 convertViewToDesign(Vec2 px) const;
    Vec2 convertDesignToView(Vec2 pt) const;

    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool isDisplayStats() const { return displayStats_; }

    // --- the scene -------------------------------------------------------------
    void runWithScene(Scene* scene);
    Scene* getRunningScene() const { return scene_; }

    // --- life cycle --------------------------------------------------------------
    // Paused: actions and scheduled calls stop; drawing, touches and menus go on.
    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    // Stopped animation draws no frames and lets no time pass. Starting it again does
    // not resume a paused director.
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const { return animating_; }
    // Ends the application; the host closes once the current call returns.
    void end();
    bool hasEnded() const { return ended_; }

    // --- frames ------------------------------------------------------------------
    // One fixed step of the frame interval, flattened but not drawn (does nothing while
    // animation is stopped). Hosts call eng::frame(), which steps and draws.
    void stepFrame();
    // What eng::frame() runs: see eng/context.h. After the steps the newest frame is made
    // ready (the texture cache puts what it draws on the GPU), handed to the renderer
    // unless FrameDraw::Later, and then one item of looking-ahead work runs.
    int frame(double elapsedSeconds, FrameDraw draw = FrameDraw::Now);
    // Hands the newest frame to the renderer: one that FrameDraw::Later left undrawn, or the
    // same frame again (a screenshot, a window exposed while no frames are made). False
    // without a renderer.
    bool drawNewest();
    // False while the newest frame was made with FrameDraw::Later and not drawn since.
    bool newestDrawn() const { return newestDrawn_; }
    static constexpr int kMaxStepsPerFrame = 4;
    unsigned long long frameCount() const { return frames_; }
    // Seconds of game time stepped so far (paused frames included, stopped ones not).
    double gameTime() const { return frames_ * interval_; }

    const RenderList& renderList() const { return renderList_; }
    // Work that only looks ahead (preparing what later screens need) runs one item a
    // frame, after the frame is drawn; without a renderer it is dropped, as nothing is
    // drawn that it could speed up.
    void doAhead(std::function<void()> work);
    size_t aheadCount() const { return ahead_.size(); }
    void setRenderer(Renderer* r) { renderer_ = r; }
    Renderer* renderer() const { return renderer_; }

    // --- services ----------------------------------------------------------------
    Scheduler& scheduler() { return scheduler_; }
    ActionManager& actionManager() { return actions_; }
    TouchDispatcher& touchDispatcher() { return *touches_; }
    BackKeyDispatcher& backKeyDispatcher() { return *backKeys_; }

    // The wall clock: "the current time in seconds" for the whole engine and game.
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
    double now() const;

    void setEventListener(std::function<void(DirectorEvent)> listener) { listener_ = std::move(listener); }

    ~Director();

private:
    friend class Context;
    Director();
    void notify(DirectorEvent e) {
        if (listener_) listener_(e);
    }
    void flattenScene();
    void finishFrame(FrameDraw draw);
    void purgeScene();

    bool hasView_ = false;
    Size frameSize_;
    Size designSize_{480, 800};
    Size winSize_{480, 800};
    float viewScale_ = 1;
    float contentScale_ = 1;
    double interval_ = 1.0 / 60;
    bool displayStats_ = false;
    Scene* scene_ = nullptr;
    bool paused_ = false;
    bool animating_ = true;
    bool ended_ = false;
    unsigned long long frames_ = 0;
    bool restarted_ = false;  // animation started again since the last frame
    double accumulator_ = 0;

    Scheduler scheduler_;
    ActionManager actions_;
    std::unique_ptr<TouchDispatcher> touches_;
    std::unique_ptr<BackKeyDispatcher> backKeys_;
    RenderList renderList_;
    Renderer* renderer_ = nullptr;
    bool newestDrawn_ = true;
    std::function<double()> clock_;
    std::function<void(DirectorEvent)> listener_;
    std::deque<std::function<void()>> ahead_;
};

}  // namespace eng
