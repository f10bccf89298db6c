#pragma once
// Writes live play as a script that the headless player replays: inputs in design points,
// and the frames run between them as `frames N`.
#include <ostream>
#include <string>

#include "eng/geometry.h"

namespace df::player {

class ScriptRecorder {
public:
    explicit ScriptRecorder(std::ostream& out) : out_(out) {}
    ~ScriptRecorder() { finish(); }
    ScriptRecorder(const ScriptRecorder&) = delete;
    ScriptRecorder& operator=(const ScriptRecorder&) = delete;

    // A comment line with the options the replay needs to see the same game.
    void header(int frameWidth, int frameHeight, long long clock);
    // The host ran one frame.
    void frame() { ++pendingFrames_; }
    void start() { line("start"); }
    void down(eng::Vec2 design) { point("down", design); }
    void move(eng::Vec2 design) { point("move", design); }
    void up(eng::Vec2 design) { point("up", design); }
    void back() { line("back"); }
    void background() { line("background"); }
    void foreground() { line("foreground"); }
    // Writes the frames still owed and flushes.
    void finish();

    // A coordinate as the script takes it: at most three decimals, no trailing zeros.
    static std::string number(float v);

private:
    void flushFrames();
    void line(const std::string& text);
    void point(const char* op, eng::Vec2 p) { line(std::string(op) + " " + number(p.x) + " " + number(p.y)); }

    std::ostream& out_;
    long long pendingFrames_ = 0;
};

}  // namespace df::player
