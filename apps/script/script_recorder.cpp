/*
 * Writes script lines to out_, keeping idle frames as a count that is written out before the next
 * line or at the end, so order holds.
 */
#include "script/script_recorder.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "script/script.h"

namespace df::player {

std::string ScriptRecorder::number(float v) {
    if (!std::isfinite(v)) return "0";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, double(v), std::chars_format::fixed, 3);
    if (ec != std::errc()) return "0";
    std::string s(buf, end);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

void ScriptRecorder::header(int frameWidth, int frameHeight, long long clock) {
    out_ << "# replay with: drummelfoss --headless --frame " << frameWidth << 'x' << frameHeight << " --clock " << clock
         << " --script FILE\n";
}

void ScriptRecorder::flushFrames() {
    // Long idle spells are split to stay within what one `frames` line may ask for.
    while (pendingFrames_ > 0) {
        // 6000000 pending frames become `frames 5184000` and `frames 816000`.
        const long long n = std::min<long long>(pendingFrames_, kMaxFrames);
        out_ << "frames " << n << '\n';
        pendingFrames_ -= n;
    }
}

void ScriptRecorder::line(const std::string& text) {
    flushFrames();
    out_ << text << '\n';
}

void ScriptRecorder::finish() {
    flushFrames();
    out_.flush();
}

}  // namespace df::player
