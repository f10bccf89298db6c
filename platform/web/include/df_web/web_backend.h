#pragma once
// The browser backend: serves one engine context from the page. The page owns the loop:
// each animation frame calls the frame handler (eng::frame with the time since the last
// one, unless the application lends its own) and the newest frame is drawn once. Touches
// keep the browser's ids (several fingers as on a phone); the mouse is one finger; Escape
// and Backspace are the back key; the page being hidden (visibilitychange, pagehide) or a
// touch screen being turned sideways sends the application to the background, and the last
// of them going brings it back to the foreground. A lost WebGL context is made again when
// the browser returns it, every texture uploaded again.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "df_gles2/gles2_renderer.h"
#include "df_web/idbfs_file_ops.h"
#include "df_web/web_audio.h"
#include "df_web/web_canvas.h"
#include "df_web/web_host.h"
#include "eng/application.h"
#include "eng/geometry.h"

namespace eng {
class Context;
struct Image;
}  // namespace eng

namespace df::web {

struct WebOptions {
    std::string canvas = "#canvas";  // CSS selector of the canvas
    int frameWidth = 480;            // the frame in device pixels, fixed for the launch
    int frameHeight = 800;
    double clockStart = 0;  // wall clock at the first frame, in seconds
    // The engine's wall clock moves with game time from clockStart, so a fixed start
    // replays a round; getTime answers from it too when `fixedClock` is set.
    bool fixedClock = false;
    std::string resourceRoot = "/assets";  // where the page put the art set
    std::string dataDir = "/data";         // the IndexedDB-backed folder of the saved store
};

class WebBackend {
public:
    // The application must outlive the backend.
    WebBackend(WebOptions options, eng::Application& app);
    ~WebBackend();
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;

    // Makes the WebGL context and the engine context and starts listening to the page.
    // False with `error` set when the browser cannot draw.
    bool open(std::string* error);
    // The renderer has a surface: the first time the application launches, later the
    // drawing context was made again.
    void surfaceCreated();
    bool launched() const { return launched_; }
    // Starts calling the frame handler once per animation frame.
    void run();

    // Runs instead of eng::frame(elapsed) in each animation frame while set; the newest
    // frame of the steps it ran with eng::FrameDraw::Later is drawn after it.
    using FrameHandler = std::function<void(double elapsedSeconds)>;
    void setFrameHandler(FrameHandler handler) { frameHandler_ = std::move(handler); }
    // Called after each frame that showed a new picture.
    void setDrawnHandler(std::function<void()> handler) { drawnHandler_ = std::move(handler); }
    // Called once when the application ends itself (Yes on the exit confirmation), after the
    // application has shut down and the audio has closed.
    void setEndedHandler(std::function<void()> handler) { endedHandler_ = std::move(handler); }

    // Why the game is away: each alone keeps it in the background.
    enum Away : unsigned { kPageHidden = 1, kTurned = 2 };
    void setAway(Away why, bool away);
    bool inBackground() const { return background_; }
    // The page is hidden or going away, perhaps for good: away, and a sync of the saved store.
    void pageHidden();

    // Draws the current frame again and reads it back, top row first.
    bool capture(eng::Image& out);

    WebHost& host() { return host_; }
    WebAudio& audio() { return audio_; }
    IdbfsFileOps& files() { return files_; }
    gles2::Gles2Renderer& renderer() { return renderer_; }
    const WebOptions& options() const { return options_; }
    double wallClock() const;

    // Input, in CSS pixels of the viewport; the html5 callbacks land here.
    void touches(int phase, const std::vector<int>& ids, const std::vector<eng::Vec2>& client);
    void mouse(int phase, double clientX, double clientY);
    void backKey();

private:
    static void loopThunk(void* self);
    void animationFrame();
    void contextLost();
    void contextRestored();
    void endActiveTouches();
    void toBackground();
    void toForeground();
    void installCallbacks();

    WebOptions options_;
    eng::Application& app_;
    WebCanvas canvas_;
    gles2::Gles2Renderer renderer_;
    WebAudio audio_;
    WebHost host_;
    IdbfsFileOps files_;
    eng::Context* context_ = nullptr;
    FrameHandler frameHandler_;
    std::function<void()> drawnHandler_;
    std::function<void()> endedHandler_;
    double lastFrameMs_ = -1;
    bool launched_ = false;
    bool background_ = false;
    unsigned away_ = 0;
    bool ended_ = false;
    bool mouseDown_ = false;
    std::vector<int> activeIds_;
    std::vector<eng::Vec2> activePixels_;
};

// The touch phases `touches` and `mouse` take.
enum TouchPhase { kTouchBegan = 0, kTouchMoved = 1, kTouchEnded = 2, kTouchCancelled = 3 };

}  // namespace df::web
