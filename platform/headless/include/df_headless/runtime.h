#pragma once
// The headless host: fixed 1/60 s frames, an injected wall clock, touches given in
// design points and sent as a host sends them (pixels, top-left origin), the back key,
// background and foreground. A minute of game time runs in milliseconds.
#include <functional>
#include <string>
#include <vector>

#include "df_headless/recording_audio.h"
#include "df_headless/scripted_host.h"
#include "eng/geometry.h"

namespace eng {
class Context;
}

namespace df::headless {

struct RuntimeOptions {
    int frameWidth = 480;
    int frameHeight = 800;
    long long clockStart = 1700000000;  // wall clock at the first frame, in seconds
    std::string assetsRoot;             // folder holding the art sets
    std::string dataDir = ".";          // folder of the saved store
};

// Makes the engine context it serves and destroys it at the end.
class Runtime {
public:
    explicit Runtime(const RuntimeOptions& options);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    const RuntimeOptions& options() const { return options_; }
    // The wall clock: the start time plus the game time stepped so far.
    double wallClock() const;
    double gameTime() const;

    // n display frames of one frame interval each, through the engine's frame callback;
    // stops early once the application has ended.
    void frames(int n);
    // Runs whole frames for `seconds` of game time (rounded to the nearest frame).
    void advance(double seconds);

    // Touches at design points.
    void touchDown(int id, eng::Vec2 design);
    void touchMove(int id, eng::Vec2 design);
    void touchUp(int id, eng::Vec2 design);
    void touchCancel(int id, eng::Vec2 design);
    void tap(eng::Vec2 design);  // down, one frame, up
    bool backKey();

    RecordingAudio& audio() { return audio_; }
    ScriptedHost& host() { return host_; }
    eng::Vec2 toPixels(eng::Vec2 design) const;

private:
    // The lists a touch is sent in, one touch long, kept from one touch to the next as a
    // host keeps its own: a touch then costs the engine's handling only.
    void setTouch(int id, eng::Vec2 design);
    std::vector<int> touchIds_ = {0};
    std::vector<eng::Vec2> touchPixels_ = {eng::Vec2()};

    RuntimeOptions options_;
    RecordingAudio audio_;
    ScriptedHost host_;
    eng::Context* context_ = nullptr;
};

}  // namespace df::headless
